#include "Blanks.h"
#include "SettingsFile.h"
#include "SettingsFileKeys.h"
#include "SettingsValue.h"
#include "modByte.h"

namespace {

using namespace SettingsFileKeys;

QByteArray Upper(const char* key) {
    return QByteArray(key).toUpper();
}

// A line ends at CR, and a LF right after the CR belongs to that end; a LF on its own is part
// of the line, as the files have always been read.
QList<QByteArray> SplitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype cr = text.indexOf('\r', start);
        if (cr < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text.at(start) == '\n') {
            ++start;
        }
    }
    return lines;
}

// "[ name ]" gives the blank-trimmed name; nullopt for a line that is no usable header.
std::optional<QByteArray> SectionName(const QByteArray& line) {
    const qsizetype close = line.indexOf(']', 1);
    if (close <= 1) {
        return std::nullopt;
    }
    return Blanks::Trim(line.mid(1, close - 1));
}

// The "-" mark disables a known card type; an unknown tag stays unknown either way.
void ApplyConvert(const QByteArray& value, CardConvert& entry) {
    const qsizetype first = value.indexOf(kConvertSeparator);
    const qsizetype second = first < 0 ? -1 : value.indexOf(kConvertSeparator, first + 1);
    if (second < 0) {
        return;
    }
    QByteArray tag = Blanks::Trim(value.left(first)).toUpper();
    bool disabled = false;
    if (tag.startsWith(kEnabledMark) || tag.startsWith(kDisabledMark)) {
        disabled = tag.at(0) == kDisabledMark;
        tag.remove(0, 1);
    }
    const std::optional<qint32> type = StringTable::TypeOfTag(tag);
    if (!type) {
        entry.Type = StringTable::kTypeUnknown;
    } else {
        entry.Type = disabled ? *type + StringTable::kDisabledOffset : *type;
    }
    entry.CardSN = value.mid(first + 1, second - first - 1);
    entry.Output = value.mid(second + 1);
}

class InfoReader {
public:
    InfoReader(ReaderConfig& cfg, bool& bAutoRead, InfoFileKeys* keys)
        : m_Cfg(cfg), m_AutoRead(bAutoRead), m_Keys(keys) {}

    // False once the section after [General] begins: nothing after it is read.
    bool Line(const QByteArray& raw) {
        const QByteArray line = Blanks::TrimLeft(raw);
        if (line.startsWith('[')) {
            const std::optional<QByteArray> name = SectionName(line);
            if (!name) {
                return true;
            }
            if (m_InGeneral) {
                return false;
            }
            m_InGeneral = name->toUpper() == kGeneralName;
            if (m_InGeneral && m_Keys) {
                m_Keys->General = true;
            }
            return true;
        }
        if (!m_InGeneral) {
            return true;
        }
        const qsizetype equals = line.indexOf('=', 1);
        if (equals < 0) {
            return true;
        }
        Apply(line.left(equals).toUpper(), line.mid(equals + 1));
        return true;
    }

private:
    void Apply(QByteArray key, const QByteArray& value) {
        int index = -1;
        const qsizetype open = key.indexOf('(', 1);
        if (open >= 0) {
            index = SettingsValue::ReadLong(key.mid(open + 1)).value_or(-1);
            key.truncate(open);
        }
        const qint32 number = SettingsValue::Number(value);
        const bool truth = SettingsValue::Truth(value);
        if (m_Keys) {
            m_Keys->Seen.insert(index < 0 ? key : key + '(' + QByteArray::number(index) + ')');
        }

        if (key == Upper(kBaudrate)) {
            m_Cfg.BaudRate = number;
        } else if (key == Upper(kLanguage)) {
            m_Cfg.Language = number;
        } else if (key == Upper(kCardIDNumericSystem)) {
            m_Cfg.CardIDNumericSystem = number;
        } else if (key == Upper(kCardIDNumericSequence)) {
            m_Cfg.CardIDNumericSequence = number;
        } else if (key == Upper(kEMCardIDNumericSequence)) {
            m_Cfg.EMCardIDNumericSequence = number;
        } else if (key == Upper(kFilterStart)) {
            if (index >= 1 && index <= ReaderConfig::kFilterCount) {
                m_Cfg.Filter[static_cast<std::size_t>(index - 1)].Start = number;
            }
        } else if (key == Upper(kFilterLength)) {
            if (index >= 1 && index <= ReaderConfig::kFilterCount) {
                m_Cfg.Filter[static_cast<std::size_t>(index - 1)].Length = number;
            }
        } else if (key == Upper(kPrefix)) {
            m_Cfg.Prefix = value;
        } else if (key == Upper(kPrefixHex)) {
            m_Cfg.Prefix = modByte::HexToStr(value);
        } else if (key == Upper(kPostfix)) {
            m_Cfg.Postfix = value;
        } else if (key == Upper(kPostfixHex)) {
            m_Cfg.Postfix = modByte::HexToStr(value);
        } else if (key == Upper(kOnRemove)) {
            m_Cfg.OnRemove = value;
        } else if (key == Upper(kOnRemoveHex)) {
            m_Cfg.OnRemove = modByte::HexToStr(value);
        } else if (key == Upper(kDelimiter)) {
            m_Cfg.Delimiter = number;
        } else if (key == Upper(kDisplayCardType)) {
            m_Cfg.DisplayCardType = truth;
        } else if (key == Upper(kCardSNConvert)) {
            m_Cfg.CardSNConvert = truth;
        } else if (key == Upper(kUseRightKeypad)) {
            m_Cfg.UseRightKeypad = truth;
        } else if (key == Upper(kConvert)) {
            if (index >= 1 && index <= ReaderConfig::kConvertCount) {
                ApplyConvert(value, m_Cfg.Convert[static_cast<std::size_t>(index - 1)]);
            }
        } else if (key == Upper(kAutoRead)) {
            m_AutoRead = truth;
        } else if (key == Upper(kIDWithoutLeadingZeros)) {
            m_Cfg.IDWithoutLeadingZeros = truth;
        }
        // Anything else, ConvertCount and FileVersion included, carries nothing to read.
    }

    ReaderConfig& m_Cfg;
    bool& m_AutoRead;
    InfoFileKeys* m_Keys;
    bool m_InGeneral = false;
};

} // namespace

QStringList MissingInfoFileKeys(const InfoFileKeys& keys) {
    QStringList missing;
    auto need = [&](const QByteArray& key) {
        if (!keys.Seen.contains(key.toUpper())) {
            missing.append(QString::fromLatin1(key));
        }
    };
    auto needEither = [&](const char* key, const char* hexKey) {
        if (!keys.Seen.contains(Upper(key)) && !keys.Seen.contains(Upper(hexKey))) {
            missing.append(QString::fromLatin1(hexKey));
        }
    };
    for (const char* key : {kBaudrate, kLanguage, kCardIDNumericSystem, kCardIDNumericSequence,
                            kEMCardIDNumericSequence}) {
        need(key);
    }
    for (int n = 1; n <= ReaderConfig::kFilterCount; ++n) {
        const QByteArray index = '(' + QByteArray::number(n) + ')';
        need(kFilterStart + index);
        need(kFilterLength + index);
    }
    needEither(kPrefix, kPrefixHex);
    needEither(kPostfix, kPostfixHex);
    needEither(kOnRemove, kOnRemoveHex);
    for (const char* key :
         {kDelimiter, kDisplayCardType, kCardSNConvert, kUseRightKeypad, kIDWithoutLeadingZeros}) {
        need(key);
    }
    return missing;
}

void ReadInfoText(const QByteArray& text, ReaderConfig& cfg, bool& bAutoRead, InfoFileKeys* keys) {
    // An empty entry is the empty type with nothing else, as an erased reader reads.
    for (CardConvert& entry : cfg.Convert) {
        entry = CardConvert{StringTable::kTypeEmpty, {}, {}};
    }
    InfoReader reader(cfg, bAutoRead, keys);
    for (const QByteArray& line : SplitLines(text)) {
        if (!reader.Line(line)) {
            break;
        }
    }
}
