#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QString>

// A settings file bound for a reader, checked whole before any reader is touched: it must be
// readable, at most a settings file's size, hold every setting (nothing is made up for a
// missing key) and every value must fit its registers. False after naming every problem on
// stderr, each ending with what was therefore left undone ("nothing written").
//
// The name is the command line's bytes; it need not be valid UTF-8. "-" is standard input.
// sha256, when given, receives the hex SHA-256 of the bytes that were read.
bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg,
                           const QByteArray& leftUndone = "nothing written",
                           QByteArray* sha256 = nullptr);

// The bytes of a file Qt can name, as SHA-256 in hex; empty when it cannot be read.
QByteArray sha256Of(const QString& path);
