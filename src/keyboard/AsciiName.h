#pragma once

#include <QString>

// The name of a character code as the echo and the pick lists show it: "NUL".."US" for 0..31,
// "(SP)" for the blank, the character itself for 33..127, nothing for the upper half, whose
// meaning depends on the keyboard language.
QString GetASCIIName(quint8 bChar);
