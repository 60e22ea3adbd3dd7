#include "config/model/SettingMeanings.h"

#include "config/model/SettingChoices.h"
#include "config/model/SettingsFileKeys.h"

#include <initializer_list>

namespace {
using namespace SettingsFileKeys;

using SettingChoices::Choice;

template <std::size_t N> QByteArray lookUp(const Choice (&table)[N], qint32 code) {
    for (const Choice& c : table) {
        if (c.itemData == code)
            return c.text;
    }
    return {};
}

bool is(const QByteArray& key, const char* name) {
    return key.compare(name, Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray SettingMeaning(const QByteArray& key, qint32 code) {
    if (is(key, kLanguage))
        return lookUp(SettingChoices::kLanguages, code);
    if (is(key, kDelimiter))
        return code == SettingChoices::kNoneDelimiter.itemData
                   ? QByteArray(SettingChoices::kNoneDelimiter.text)
                   : lookUp(SettingChoices::kDelimiters, code);
    if (is(key, kCardIDNumericSystem))
        return lookUp(SettingChoices::kNumericSystems, code);
    if (is(key, kCardIDNumericSequence) || is(key, kEMCardIDNumericSequence))
        return lookUp(SettingChoices::kSequences, code);
    return {};
}

bool IsNumericSetting(const QByteArray& key) {
    for (const char* name : {kBaudrate, kLanguage, kDelimiter, kCardIDNumericSystem,
                             kCardIDNumericSequence, kEMCardIDNumericSequence}) {
        if (is(key, name))
            return true;
    }
    return key.toUpper().startsWith(QByteArray(kFilterStart).toUpper()) ||
           key.toUpper().startsWith(QByteArray(kFilterLength).toUpper());
}
