#pragma once

#include "base/ApplicationTitle.h"

#include <QByteArray>

// The per-user settings store, keyed by application title, section and key.
// Section and key names are found whatever their letter case, and written exactly as given
// (any other spelling of the same entry is replaced).
// The store is a file of its own under the application title's folder, AutoScan.ini: the
// window keeps its last configuration in TKL482.ini there and writes that file whole.
namespace SettingsStore {
using ::kApplicationTitle;
constexpr char kStoreName[] = "AutoScan";

QByteArray GetSetting(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue);
void SaveSetting(const QByteArray& section, const QByteArray& key, const QByteArray& value);
} // namespace SettingsStore
