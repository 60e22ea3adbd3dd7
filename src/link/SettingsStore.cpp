#include "link/SettingsStore.h"

#include <QSettings>
#include <memory>
#include <optional>

namespace SettingsStore {

namespace {
// Slashes would open sub-groups in the store; keep a section one level deep.
QString sectionName(const QByteArray& section) {
    QString s = QString::fromLatin1(section);
    s.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return s;
}

// Names among names equal to wanted but for letter case, the exact spelling first.
QStringList spellings(const QStringList& names, const QString& wanted) {
    QStringList found;
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            found.insert(name == wanted ? 0 : found.size(), name);
    }
    return found;
}

std::unique_ptr<QSettings> store(const char* name = kStoreName) {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(kApplicationTitle),
                                       QString::fromLatin1(name));
}

std::optional<QByteArray> find(QSettings& s, const QByteArray& section, const QByteArray& key) {
    for (const QString& group : spellings(s.childGroups(), sectionName(section))) {
        s.beginGroup(group);
        const QStringList names = spellings(s.childKeys(), QString::fromLatin1(key));
        if (!names.isEmpty())
            return s.value(names.front()).toString().toLatin1();
        s.endGroup();
    }
    return std::nullopt;
}
} // namespace

QByteArray GetSetting(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue) {
    if (const auto value = find(*store(), section, key))
        return *value;
    // Earlier versions kept the entries in TKL482.ini, until the window's next close rewrote
    // it; what is still there is read, never written.
    if (const auto value = find(*store(kApplicationTitle), section, key))
        return *value;
    return defaultValue;
}

void SaveSetting(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    auto s = store();
    const QString group = sectionName(section);
    const QString name = QString::fromLatin1(key);
    // Other spellings of the same entry go, so that the one written is the one found.
    for (const QString& otherGroup : spellings(s->childGroups(), group)) {
        s->beginGroup(otherGroup);
        for (const QString& otherName : spellings(s->childKeys(), name)) {
            if (otherGroup != group || otherName != name)
                s->remove(otherName);
        }
        s->endGroup();
    }
    s->setValue(group + QLatin1Char('/') + name, QString::fromLatin1(value));
}

} // namespace SettingsStore
