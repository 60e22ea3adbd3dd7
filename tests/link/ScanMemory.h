#pragma once

#include "link/SettingsStore.h"

#include <QSettings>

// Forgets the port and speed that AutoScan remembers, so each test starts from nothing.
inline void forgetLastReader() {
    QSettings(QSettings::IniFormat, QSettings::UserScope, SettingsStore::kApplicationTitle,
              SettingsStore::kStoreName)
        .clear();
}
