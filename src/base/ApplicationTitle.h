#pragma once

// The application title: the window's title and the name of the per-user folder that both the
// settings store and the program's own files live in.
inline constexpr char kApplicationTitle[] = "TKL482";
