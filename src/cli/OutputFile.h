#pragma once

#include <QByteArray>
#include <QString>

// Writes a command's result file whole or not at all (a special file such as /dev/stdout or a
// FIFO is written in place); the previous file stays as it was when anything fails. On failure
// reason holds the line for stderr.
bool writeOutputFile(const QString& path, const QByteArray& contents, QByteArray& reason);

// Results go to stdout as they are.
void writeStdout(const QByteArray& bytes);
