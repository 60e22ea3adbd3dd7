#pragma once

// The few POSIX names the command line's file code uses, given on Windows' C runtime.
#include <fcntl.h>
#include <io.h>
#include <unistd.h>

// Not handed to child processes, as there; and bytes as they are (the C runtime would
// otherwise turn each line feed into CR LF).
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

// No controlling terminal to take there.
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

// Data on its way to the disk.
inline int fdatasync(int fd) {
    return ::_commit(fd);
}
