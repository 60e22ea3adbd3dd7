#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The text of a backup: what a reader held before a change, as one self-checking whole.
//
//   [Reader]                       who and what: percent-encoded, so no byte ends a line
//   Backup=2
//   Taken=2026-12-16T06:40:12.345Z
//   Port=COM1
//   Change=Write
//   ProductName=TKL-482
//   ROMSN=ROM-T1253
//   ROMVersion=V1.01R5
//   [General] ...                  the settings, for Open (left out when a value would break a
//   line) [EEPROM] 000=<32 hex digits> ... 496=<32 hex digits> SHA256=<64 hex digits>         of
//   every byte of the file before this line
//
// Every line ends with CR LF. Reading is strict: any defect refuses the whole file, naming the
// row or the reason, and only a whole image is ever given out.
namespace ReaderBackup {
inline constexpr char kImageSection[] = "EEPROM";
inline constexpr char kReaderSection[] = "Reader";
inline constexpr char kFormat[] = "2";
inline constexpr int kImageLineBytes = 16;

// Who the backup is of, and what change it was taken before.
struct Header {
    QByteArray productName;
    QByteArray romSN;
    QByteArray romVersion;
    QByteArray port;   // COM1
    QByteArray change; // Write, Default, Test EEPROM, Restore, Undo Write
    QDateTime taken;   // UTC
};

// The file's text. cfg's settings go in as a [General] section when cfg.Valid and every value
// can stay on its line; image must be the whole EEPROM.
QByteArray fileText(const Header& header, const ReaderConfig& cfg, const QByteArray& image);

struct Parsed {
    Header header;
    QByteArray image;     // the whole image, only when problem is empty
    QString problem;      // why the file is refused; empty when it is whole
    bool checked = false; // it carries a checksum that matched
    bool ok() const { return problem.isEmpty(); }
};

// Whether a file is a backup (it has a [Reader] or an [EEPROM] section): such a file is
// restored as an image or not at all, never through its settings.
bool isBackupText(const QByteArray& text);
// The strict reading. A backup of an older version (no checksum) is refused: a hex digit
// changed in it could not be told from the reader's own.
Parsed parse(const QByteArray& text);
// Whether the first bytes of a file are those of a backup the programs wrote (this version's
// or an older one's): only those are ever pruned.
bool writtenByProgram(const QByteArray& head);
// The time a backup's header names; invalid when it names none.
QDateTime takenFromHead(const QByteArray& head);
// The [Reader] header of a backup, read leniently for a list; nothing when it is not one.
Header headerFromHead(const QByteArray& head);

// A value on one line whatever its bytes, and back.
QByteArray encodeValue(const QByteArray& value);
QByteArray decodeValue(const QByteArray& encoded);
} // namespace ReaderBackup
