#include "config/files/SettingsFile.h"
#include "config/files/SettingsValue.h"
#include "config/model/Blanks.h"
#include "config/model/SettingsFileKeys.h"
#include "keyboard/ControlCharNames.h"
#include "keyboard/Cp1252.h"
#include "keyboard/modByte.h"

namespace {

using namespace SettingsFileKeys;

QByteArray Upper(const char* key) {
    return QByteArray(key).toUpper();
}

// Every key the reader takes, upper case and without an index.
const QList<QByteArray>& KnownKeys() {
    static const QList<QByteArray> keys = [] {
        QList<QByteArray> out;
        for (const char* key : {kFileVersionKey,
                                kBaudrate,
                                kLanguage,
                                kCardIDNumericSystem,
                                kCardIDNumericSequence,
                                kEMCardIDNumericSequence,
                                kFilterStart,
                                kFilterLength,
                                kPrefix,
                                kPrefixHex,
                                kPostfix,
                                kPostfixHex,
                                kOnRemove,
                                kOnRemoveHex,
                                kDelimiter,
                                kDisplayCardType,
                                kCardSNConvert,
                                kUseRightKeypad,
                                kConvertCount,
                                kConvert,
                                kAutoRead,
                                kIDWithoutLeadingZeros})
            out.append(Upper(key));
        return out;
    }();
    return keys;
}

// The key of a line as the reader takes it apart: the text before the first "=" from the
// second character on, upper case, cut before a "(" that follows its first character.
std::optional<QByteArray> BareKey(QByteArrayView line) {
    const qsizetype equals = line.size() < 2 ? -1 : line.indexOf('=', 1);
    if (equals < 0) {
        return std::nullopt;
    }
    QByteArray key = line.first(equals).toByteArray().toUpper();
    const qsizetype open = key.indexOf('(', 1);
    if (open >= 0) {
        key.truncate(open);
    }
    return key;
}

// Control bytes by their names, the rest as the reader's Windows-1252, for messages.
QString Printable(QByteArrayView bytes) {
    QString out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < ControlCharNames::kCount) {
            out += ControlCharNames::tag(b);
        } else if (b == 0x7F) {
            out += QStringLiteral("<7F>");
        } else {
            out += Cp1252::decode(QByteArray(1, c));
        }
    }
    return out;
}

// Line number of a byte offset as an editor counts lines: LF, CR LF and CR alone each end one.
qsizetype LineNumberAt(const QByteArray& text, qsizetype offset) {
    qsizetype number = 1;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        if (text.at(i) == '\n' ||
            (text.at(i) == '\r' && (i + 1 >= text.size() || text.at(i + 1) != '\n'))) {
            ++number;
        }
    }
    return number;
}

// A line of the file with where it starts, for messages.
struct FileLine {
    QByteArray text;
    qsizetype offset = 0;
};

// A file without any CR has LF line ends (written on Linux, kept in git). Otherwise a line ends
// at CR, a LF right after the CR belongs to that end, and a LF on its own is part of the line,
// as the files have always been read: an entry's output may hold one. But a LF followed by a
// setting is a line end that lost its CR (an edit with sed or a Linux editor); joining the two
// lines would read the next setting into the value before it, so such a file is refused.
// A LF at the very end of the file, with nothing after it, ends the last line.
std::optional<QList<FileLine>> SplitLines(const QByteArray& text, QString* error) {
    QList<FileLine> lines;
    const char end = text.contains('\r') ? '\r' : '\n';
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = text.indexOf(end, start);
        const bool last = stop < 0;
        if (last) {
            stop = text.size();
        }
        QByteArray line = text.mid(start, stop - start);
        if (end == '\r') {
            const qsizetype lf = LineFeedBeforeKey(line);
            if (lf >= 0) {
                if (error) {
                    *error = QStringLiteral("line %1 (%2) ends in LF alone where the file's lines "
                                            "end in CR LF; the next line would be read into it")
                                 .arg(LineNumberAt(text, start + lf))
                                 .arg(Printable(line.left(qMin<qsizetype>(lf, 40))));
                }
                return std::nullopt;
            }
            if (last) {
                while (line.endsWith('\n')) {
                    line.chop(1);
                }
            }
        }
        lines.append({line, start});
        start = stop + 1;
        if (end == '\r' && start < text.size() && text.at(start) == '\n') {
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
    InfoReader(ReaderConfig& cfg, bool& bAutoRead, InfoFileKeys& keys)
        : m_Cfg(cfg), m_AutoRead(bAutoRead), m_Keys(keys) {}

    enum class Next { Line, Stop, Refuse };

    // Stop once the section after [General] begins: nothing after it is read. Refuse for a
    // value that is not well-formed, with the reason in *problem.
    Next Line(const QByteArray& raw, QString* problem) {
        const QByteArray line = Blanks::TrimLeft(raw);
        if (line.startsWith('[')) {
            const std::optional<QByteArray> name = SectionName(line);
            if (!name) {
                return Next::Line;
            }
            if (m_InGeneral) {
                return Next::Stop;
            }
            m_InGeneral = name->toUpper() == kGeneralName;
            if (m_InGeneral) {
                m_Keys.General = true;
            }
            return Next::Line;
        }
        if (!m_InGeneral) {
            return Next::Line;
        }
        const qsizetype equals = line.indexOf('=', 1);
        if (equals < 0) {
            return Next::Line;
        }
        const QByteArray value = line.mid(equals + 1);
        const QString fault = Apply(line.left(equals).toUpper(), value);
        if (!fault.isEmpty()) {
            *problem = Printable(line.left(equals)) + '=' + Printable(value) + ' ' + fault;
            return Next::Refuse;
        }
        return Next::Line;
    }

    // Whether any line set something or was a key of the file.
    bool Recognised() const { return m_Recognised; }

private:
    // Why the value cannot be taken, or empty once it is applied.
    QString Apply(QByteArray key, const QByteArray& value) {
        int index = -1;
        const qsizetype open = key.indexOf('(', 1);
        if (open >= 0) {
            index = SettingsValue::ReadLong(key.mid(open + 1)).value_or(-1);
            key.truncate(open);
        }
        if (KnownKeys().contains(key)) {
            m_Recognised = true;
        }
        const bool filterIndex = index >= 1 && index <= ReaderConfig::kFilterCount;
        auto number = [&](qint32& field) {
            const QString fault = SettingsValue::NumberProblem(value);
            if (fault.isEmpty()) {
                field = SettingsValue::Number(value);
            }
            return fault;
        };
        auto truth = [&](bool& field) {
            const QString fault = SettingsValue::TruthProblem(value);
            if (fault.isEmpty()) {
                field = SettingsValue::Truth(value);
            }
            return fault;
        };
        m_Keys.Seen.insert(index < 0 ? key : key + '(' + QByteArray::number(index) + ')');

        if (key == Upper(kBaudrate)) {
            return number(m_Cfg.BaudRate);
        } else if (key == Upper(kLanguage)) {
            return number(m_Cfg.Language);
        } else if (key == Upper(kCardIDNumericSystem)) {
            return number(m_Cfg.CardIDNumericSystem);
        } else if (key == Upper(kCardIDNumericSequence)) {
            return number(m_Cfg.CardIDNumericSequence);
        } else if (key == Upper(kEMCardIDNumericSequence)) {
            return number(m_Cfg.EMCardIDNumericSequence);
        } else if (key == Upper(kFilterStart)) {
            if (filterIndex) {
                return number(m_Cfg.Filter[static_cast<std::size_t>(index - 1)].Start);
            }
        } else if (key == Upper(kFilterLength)) {
            if (filterIndex) {
                return number(m_Cfg.Filter[static_cast<std::size_t>(index - 1)].Length);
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
            return number(m_Cfg.Delimiter);
        } else if (key == Upper(kDisplayCardType)) {
            return truth(m_Cfg.DisplayCardType);
        } else if (key == Upper(kCardSNConvert)) {
            return truth(m_Cfg.CardSNConvert);
        } else if (key == Upper(kUseRightKeypad)) {
            return truth(m_Cfg.UseRightKeypad);
        } else if (key == Upper(kConvert)) {
            if (index >= 1 && index <= ReaderConfig::kConvertCount) {
                ApplyConvert(value, m_Cfg.Convert[static_cast<std::size_t>(index - 1)]);
            }
        } else if (key == Upper(kAutoRead)) {
            return truth(m_AutoRead);
        } else if (key == Upper(kIDWithoutLeadingZeros)) {
            return truth(m_Cfg.IDWithoutLeadingZeros);
        }
        // Anything else, ConvertCount and FileVersion included, carries nothing to read.
        return {};
    }

    ReaderConfig& m_Cfg;
    bool& m_AutoRead;
    InfoFileKeys& m_Keys;
    bool m_InGeneral = false;
    bool m_Recognised = false;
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

qsizetype LineFeedBeforeKey(const QByteArray& text, qsizetype from) {
    for (qsizetype lf = text.indexOf('\n', from); lf >= 0; lf = text.indexOf('\n', lf + 1)) {
        qsizetype begin = lf + 1;
        while (begin < text.size() && text.at(begin) == ' ') {
            ++begin;
        }
        // The line that would begin here runs to the next CR or LF at most.
        qsizetype stop = begin;
        while (stop < text.size() && text.at(stop) != '\r' && text.at(stop) != '\n') {
            ++stop;
        }
        const std::optional<QByteArray> key =
            BareKey(QByteArrayView(text).sliced(begin, stop - begin));
        if (key && KnownKeys().contains(*key)) {
            return lf;
        }
    }
    return -1;
}

bool ReadInfoText(const QByteArray& text, ReaderConfig& cfg, bool& bAutoRead, InfoFileKeys* keys,
                  QString* error) {
    const std::optional<QList<FileLine>> lines = SplitLines(text, error);
    if (!lines) {
        return false;
    }
    ReaderConfig read = cfg;
    bool autoRead = bAutoRead;
    InfoFileKeys seen;
    // An empty entry is the empty type with nothing else, as an erased reader reads.
    for (CardConvert& entry : read.Convert) {
        entry = CardConvert{StringTable::kTypeEmpty, {}, {}};
    }
    InfoReader reader(read, autoRead, seen);
    for (const FileLine& line : *lines) {
        QString problem;
        const InfoReader::Next next = reader.Line(line.text, &problem);
        if (next == InfoReader::Next::Refuse) {
            if (error) {
                *error = QStringLiteral("line %1: ").arg(LineNumberAt(text, line.offset)) + problem;
            }
            return false;
        }
        if (next == InfoReader::Next::Stop) {
            break;
        }
    }
    // Nothing taken from a file is no success: a text or some other file was chosen.
    if (!seen.General || !reader.Recognised()) {
        if (error) {
            *error = seen.General ? QString::fromLatin1(kNoSettingsInGeneral)
                                  : QString::fromLatin1(kNoGeneralSection);
        }
        return false;
    }
    cfg = read;
    bAutoRead = autoRead;
    if (keys) {
        *keys = seen;
    }
    return true;
}
