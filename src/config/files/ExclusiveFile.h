#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Creates a new file whole under a name no other file has, never replacing one: the bytes go
// into a temporary file in the folder first (owner-only, flushed to the disk), which then takes
// the first name of nameFor(0), nameFor(1), ... that is free at that moment, with an exclusive
// link, so that any number of threads and processes writing into one folder keep every file.
// The folder is opened without following a symbolic link. The path written, or empty with
// *error saying why.
QString createFileExclusively(const QString& folder, const std::function<QString(int)>& nameFor,
                              const QByteArray& contents, QString* error = nullptr);
