#pragma once

#include <QByteArray>

// Text for the terminal: control bytes, which could move the cursor, clear the screen or cut a
// message short at a NUL, are shown by their names as the key-sequence box shows them ("<ESC>",
// "<NUL>"), DEL and the C1 controls as hex ("<7F>").

// Messages and file names, as given: valid UTF-8 stays as it is, each other byte is shown by
// its value ("<E9>"), so that a name shows the bytes it has.
QByteArray printable(const QByteArray& bytes);

// What the reader holds or sent (product, firmware, key sequences): always its Windows-1252,
// in text as in JSON.
QByteArray readerText(const QByteArray& bytes);
