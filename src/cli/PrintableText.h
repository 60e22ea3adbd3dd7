#pragma once

#include <QByteArray>

// Text for the terminal: control bytes, which could move the cursor, clear the screen or cut a
// message short at a NUL, are shown by their names as the key-sequence box shows them ("<ESC>",
// "<NUL>"), DEL and the C1 controls as hex ("<7F>"). Valid UTF-8 (file names) stays as it is;
// other bytes are read as the reader's Windows-1252.
QByteArray printable(const QByteArray& bytes);
