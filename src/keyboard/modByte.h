#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Byte and hex-string helpers. Texts are byte strings in the reader's single-byte code page
// (Windows-1252), so every byte value 0..255 passes through unchanged. The QString overloads
// convert at the edge with that code page.
namespace modByte {

// Length of a text in code-page bytes.
qint32 AnsiLen(const QByteArray& text);
qint32 AnsiLen(const QString& text);

// The code-page bytes of a text; empty for an empty text.
QByteArray StrToBytes(const QByteArray& text);
QByteArray StrToBytes(const QString& text);

// Number of bytes; 0 for an empty array.
qint32 ByteCount(const QByteArray& bytes);

// Two upper-case hex digits per byte, szSeparator between pairs only.
QByteArray BytesToHex(const QByteArray& bytes, const QByteArray& szSeparator = {});
QByteArray StrToHex(const QByteArray& text, const QByteArray& szSeparator = {});

// Back from hex text. Spaces are dropped first; every other character counts towards a pair,
// and a pair reads only its leading hex digits (tabs and line feeds inside it skipped), so
// stray characters shorten or zero their pair instead of failing.
QByteArray HexToStr(const QByteArray& text);

} // namespace modByte
