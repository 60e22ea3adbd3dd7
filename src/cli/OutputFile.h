#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file or nothing: the previous file stays as it was when anything fails.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QByteArray& reason);

// Results go to stdout as they are.
void writeStdout(const QByteArray& bytes);
