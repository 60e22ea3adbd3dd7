#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The reader and the settings files speak Windows-1252. Qt 6 has no codec for it in Core, and the
// five unassigned bytes must survive a round trip, so they map to the C1 code points of the same
// value.
namespace Cp1252 {

// The character that stands for byte b.
QChar toUnicode(unsigned char b);

// The byte for character c; false when the code page has no byte for it.
bool fromUnicode(QChar c, unsigned char* out);

QString decode(const QByteArray& bytes);

// Characters the code page cannot hold become '?', as the system conversion does.
QByteArray encode(const QString& text);

} // namespace Cp1252
