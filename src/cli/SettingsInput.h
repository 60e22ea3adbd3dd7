#pragma once

#include "config/files/SettingsForReader.h"
#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QString>

// A file a command takes (a settings file or a backup), read once into memory: a path, "-"
// for standard input, a FIFO or /dev/fd/N alike. What is parsed, hashed and told apart is
// those bytes, so that a pipe gives the same result as the file it carries.
struct InputFile {
    QByteArray bytes;
    QByteArray shown;  // the name for messages ("standard input" for "-")
    QByteArray sha256; // hex, of bytes
};

// Reads name (the command line's bytes; it need not be valid UTF-8) whole, up to one byte
// beyond the largest settings file so that a larger one is refused. False after a line on
// stderr ending with leftUndone.
bool readInputFile(const QByteArray& name, InputFile& input,
                   const QByteArray& leftUndone = "nothing written");

// A settings file bound for a reader, checked whole before any reader is touched: it must be
// readable, at most a settings file's size, hold every setting (nothing is made up for a
// missing key) and every value must fit its registers. False after naming every problem on
// stderr, each ending with what was therefore left undone ("nothing written").
bool settingsForReader(const InputFile& input, ReaderConfig& cfg,
                       const QByteArray& leftUndone = "nothing written");

// Both: the file read once and checked. sha256, when given, receives the hex SHA-256 of the
// bytes that were read.
bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg,
                           const QByteArray& leftUndone = kNothingWritten,
                           QByteArray* sha256 = nullptr);

// The bytes of a file Qt can name, as SHA-256 in hex; empty when it cannot be read.
QByteArray sha256Of(const QString& path);
