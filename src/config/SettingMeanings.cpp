#include "SettingMeanings.h"

#include "SettingsFileKeys.h"

#include <initializer_list>

namespace {
using namespace SettingsFileKeys;

struct Meaning {
    qint32 code;
    const char* text;
};

constexpr Meaning kLanguages[] = {{0, "Japan"},       {1, "France"},  {2, "Germany"},
                                  {3, "English(UK)"}, {4, "Spanish"}, {255, "USA"}};
constexpr Meaning kDelimiters[] = {{255, "CR+LF"}, {0, "CR"}, {1, "LF"}, {2, "TAB"}, {3, "None"}};
constexpr Meaning kNumericSystems[] = {{255, "Hex"}, {0, "Dec"}};
constexpr Meaning kSequences[] = {{255, "MSB First"}, {0, "LSB First"}};

template <std::size_t N> QByteArray lookUp(const Meaning (&table)[N], qint32 code) {
    for (const Meaning& m : table) {
        if (m.code == code)
            return m.text;
    }
    return {};
}

bool is(const QByteArray& key, const char* name) {
    return key.compare(name, Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray SettingMeaning(const QByteArray& key, qint32 code) {
    if (is(key, kLanguage))
        return lookUp(kLanguages, code);
    if (is(key, kDelimiter))
        return lookUp(kDelimiters, code);
    if (is(key, kCardIDNumericSystem))
        return lookUp(kNumericSystems, code);
    if (is(key, kCardIDNumericSequence) || is(key, kEMCardIDNumericSequence))
        return lookUp(kSequences, code);
    return {};
}

bool IsNumericSetting(const QByteArray& key) {
    for (const char* name : {kBaudrate, kLanguage, kDelimiter, kCardIDNumericSystem,
                             kCardIDNumericSequence, kEMCardIDNumericSequence}) {
        if (is(key, name))
            return true;
    }
    // Filter keys carry a number behind the name, so only their beginning is compared.
    return key.toUpper().startsWith(QByteArray(kFilterStart).toUpper()) ||
           key.toUpper().startsWith(QByteArray(kFilterLength).toUpper());
}
