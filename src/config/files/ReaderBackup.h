#pragma once

#include "config/files/BackupFormat.h"
#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What a reader held before a change, kept per user so that a regretted Write, Default or
// self-test can be undone. The file's form is BackupFormat's; this is where the files live,
// how they are named and how long they are kept.
namespace ReaderBackup {
// Kept: every backup of the last kKeptDays days, and the newest kKeptNewest whatever their
// age. Only files the programs wrote are ever removed.
inline constexpr int kKeptNewest = 1000;
inline constexpr int kKeptDays = 30;

// The backups folder (BackupFolder::path), for messages: the path, or why there is none.
QString folder();

// "ROM-T1253_20261216T064012345Z_COM1_7.ini": the firmware serial number (characters other
// than letters, digits, '-' and '.' become '_', so a reader's answer never shapes the path),
// the time in UTC, the port and a counter.
QString fileName(const QByteArray& romSN, const QByteArray& port, const QDateTime& when,
                 int counter);

// Writes a new backup into dir (empty: the user's backups folder, checked first) under a name
// of its own, then prunes. The path written, or empty with *error saying why.
QString save(const QString& dir, const Header& header, const ReaderConfig& cfg,
             const QByteArray& image, QString* error = nullptr);

// Removes the backups of dir beyond what is kept (see above), judged by their header.
void prune(const QString& dir, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The backups of dir the programs wrote, newest first.
struct Listed {
    QString path;
    Header header;
};
QList<Listed> list(const QString& dir);

// A file read for restoring. isBackup false: a settings file. Otherwise parsed says whether
// it is whole (its problem names the row or reason).
struct FileRead {
    bool readable = false; // the file could be read (else why says why)
    QString why;
    QByteArray text;
    bool isBackup = false;
    Parsed parsed;
};
FileRead readFile(const QString& path);
// The same for bytes already read (a pipe, standard input): readable is true.
FileRead fromText(const QByteArray& text);
} // namespace ReaderBackup
