#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What a reader held before a change, kept per user so that a regretted Write, Default or
// self-test can be undone. A backup is a settings file (the configuration as read, when it
// could be read whole) followed by an [EEPROM] section with the reader's whole image, so that
// it opens like any settings file and still restores every byte.
namespace ReaderBackup {
inline constexpr int kKept = 50;
inline constexpr char kImageSection[] = "EEPROM";
inline constexpr char kReaderSection[] = "Reader";
inline constexpr int kImageLineBytes = 16;

// $XDG_STATE_HOME/tkl482/backups, else ~/.local/state/tkl482/backups.
QString folder();

// The file's text: a [Reader] section naming the reader (ProductName, ROMSN, ROMVersion; a
// settings file's reader reads nothing before its [General] section), cfg as a settings file
// when cfg.Valid and its string table can be written, then the image (when it is a whole image)
// as lines "ADDR=HEX", 16 bytes a line.
QByteArray fileText(const ReaderConfig& cfg, const QByteArray& image);

// The whole image of a backup's [EEPROM] section; nothing when the text has no such section or
// it does not cover every byte exactly once with well-formed lines.
std::optional<QByteArray> imageFromText(const QByteArray& text);

// The firmware serial number the [Reader] section names; empty when there is none.
QByteArray serialFromText(const QByteArray& text);

// "SN12345_20261216T064012345Z.ini": the firmware serial number (characters other than
// letters, digits, '-' and '.' become '_', so a reader's answer never shapes the path) and the
// time in UTC.
QString fileName(const QByteArray& romSN, const QDateTime& when);

// Writes a new backup into dir (created when missing) through the safe-save path, then removes
// all but the newest kKept backups. The path written, or empty with *error saying why.
QString save(const QString& dir, const ReaderConfig& cfg, const QByteArray& image,
             QString* error = nullptr, const QDateTime& when = QDateTime::currentDateTimeUtc());

// Removes the oldest backups of dir (files named as fileName makes them) beyond keep.
void prune(const QString& dir, int keep = kKept);
} // namespace ReaderBackup
