#include "SettingsStore.h"

#include <QSettings>
#include <memory>

namespace SettingsStore {

namespace {
// Names are folded to upper case so that any spelling finds the same entry.
QString entryKey(const QByteArray& section, const QByteArray& key) {
    // Slashes would open sub-groups in the store; keep a section one level deep.
    QString s = QString::fromLatin1(section.toUpper());
    s.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return s + QLatin1Char('/') + QString::fromLatin1(key.toUpper());
}

std::unique_ptr<QSettings> store() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(kApplicationTitle),
                                       QString::fromLatin1(kApplicationTitle));
}
} // namespace

QByteArray GetSetting(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue) {
    auto s = store();
    const QVariant v = s->value(entryKey(section, key));
    return v.isValid() ? v.toString().toLatin1() : defaultValue;
}

void SaveSetting(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    auto s = store();
    s->setValue(entryKey(section, key), QString::fromLatin1(value));
}

} // namespace SettingsStore
