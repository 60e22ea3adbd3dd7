#pragma once

#include <QByteArray>

// The per-user settings store, keyed by application title, section and key.
// Section and key names are found whatever their letter case, and written exactly as given
// (any other spelling of the same entry is replaced).
namespace SettingsStore {
constexpr char kApplicationTitle[] = "TKL482";

QByteArray GetSetting(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue);
void SaveSetting(const QByteArray& section, const QByteArray& key, const QByteArray& value);
} // namespace SettingsStore
