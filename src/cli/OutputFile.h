#pragma once

#include <QByteArray>
#include <QString>

// File names as the command line gave them: bytes, which need not be valid UTF-8 (an old
// Latin-1 folder, a name from another system). Qt reads names as UTF-8, so such a name is
// reached through a descriptor instead of being changed into another name.

// True when Qt's form of the name leads to the same file (valid UTF-8).
bool plainFileName(const QByteArray& name);

// Writes a command's result file whole or not at all (a special file such as /dev/stdout or a
// FIFO is written in place); the previous file stays as it was when anything fails. On failure
// reason holds the line for stderr.
bool writeOutputFile(const QByteArray& name, const QByteArray& contents, QByteArray& reason);

// Results go to stdout as they are. False, after a line on stderr, when they did not all get
// there (a full disk, a closed standard output).
[[nodiscard]] bool writeStdout(const QByteArray& bytes);

// A descriptor that closed standard input, output or error leave free would be the next file
// opened (a serial port, a settings file) and get the output meant for them: each closed one
// is held by /dev/null, standard output read-only so that writing to it still fails. Called
// first thing.
void guardStandardDescriptors();
