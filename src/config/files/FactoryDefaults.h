#pragma once

#include <QString>
#include <QStringList>

// Where the factory settings file lies: beside the program first (the build tree, a program
// folder copied as a whole), then in the data folder of an installation. An installed program
// looks in its data folders only.
namespace FactoryDefaults {
inline constexpr char kFileName[] = "Default.ini";

// The folders looked in, in order.
QStringList folders();
// The first of the folders that holds the file; the first folder's file when none does, so
// that a message names where it was expected.
QString path(const QStringList& folders = FactoryDefaults::folders());
} // namespace FactoryDefaults
