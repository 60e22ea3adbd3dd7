/*
 * Turns a configuration and the list lines into the text of a settings file, and tells beforehand
 * whether the list fits that format. InfoFileText passes one setting after another to a
 * LineWriter, which gathers them in a single buffer. It does not repeat the test made by
 * InfoFileTextProblem, so a caller has to ask that first, as SaveInfoFile does.
 */
#include "config/files/SettingsFile.h"
#include "config/model/SettingsFileKeys.h"
#include "keyboard/modByte.h"

namespace {

using namespace SettingsFileKeys;

class LineWriter {
public:
    // The other helpers all end up here, so the line end is set in one place.
    void Line(const QByteArray& text) {
        m_text.append(text);
        m_text.append(kLineEnd);
    }
    void Value(const char* key, const QByteArray& value) { Line(key + ("=" + value)); }
    void Number(const char* key, qint32 value) { Value(key, QByteArray::number(value)); }
    void Truth(const char* key, bool value) { Value(key, value ? kTrue : kFalse); }
    void Indexed(const char* key, int n, const QByteArray& value) {
        Value((key + ("(" + QByteArray::number(n) + ")")).constData(), value);
    }
    // The readable line loses its carriage returns and any LF that would read as a line end;
    // the hex line, read after it, keeps every byte.
    void Sequence(const char* key, const char* hexKey, const QByteArray& sequence) {
        // The CRs go first because removing one can put a LF right before a key: "\n\rLanguage=9"
        // matches only once the CR is gone.
        QByteArray readable = QByteArray(sequence).replace('\r', QByteArray());
        // Each search starts again from the front, since a removal can expose an earlier LF. In
        // "\n\nLanguage=9" the second LF is found first, and only then does the first one stand
        // before the key.
        for (qsizetype lf = LineFeedBeforeKey(readable); lf >= 0; lf = LineFeedBeforeKey(readable))
            readable.remove(lf, 1);
        Value(key, readable);
        Value(hexKey, modByte::StrToHex(sequence));
    }
    QByteArray Text() const { return m_text; }

private:
    QByteArray m_text;
};

// The list line with its two column blanks turned into commas, behind the tick's mark.
QByteArray ConvertValue(const StringTableEntryLine& line) {
    using StringTable::kCardSNColumn;
    using StringTable::kOutputColumn;
    QByteArray text = line.Text;
    // Padding makes sure both separator positions exist; a line this short then reads back with an
    // empty output.
    if (text.size() < kOutputColumn) {
        text = text.leftJustified(kOutputColumn, ' ');
    }
    text[kCardSNColumn - 1] = kConvertSeparator;
    text[kOutputColumn - 1] = kConvertSeparator;
    // The mark is added last, as in front of the text it would shift both columns by one.
    return (line.Ticked ? kEnabledMark : kDisabledMark) + text;
}

} // namespace

QString InfoFileTextProblem(const QList<StringTableEntryLine>& lines) {
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& text = lines.at(n).Text;
        // A CR is refused anywhere in the line, because SplitLines ends a line at every CR.
        if (text.contains('\r') || LineFeedBeforeKey(text) >= 0) {
            return QStringLiteral("%1(%2) holds a line break (a CR, or a LF before a setting's "
                                  "name), which a settings file cannot carry")
                .arg(QLatin1String(kConvert))
                .arg(n + 1);
        }
    }
    return {};
}

QByteArray InfoFileText(const ReaderConfig& cfg, const QList<StringTableEntryLine>& lines,
                        bool bAutoRead) {
    LineWriter w;
    // The section header has to come first, since InfoReader skips every setting before it.
    w.Line(kGeneralSection);
    w.Line(kFileVersionLine);
    w.Number(kBaudrate, cfg.BaudRate);
    w.Number(kLanguage, cfg.Language);
    w.Number(kCardIDNumericSystem, cfg.CardIDNumericSystem);
    w.Number(kCardIDNumericSequence, cfg.CardIDNumericSequence);
    w.Number(kEMCardIDNumericSequence, cfg.EMCardIDNumericSequence);
    for (int n = 1; n <= ReaderConfig::kFilterCount; ++n) {
        // Indexes in the file start at 1, so index 1 is cfg.Filter[0].
        const CardFilter& filter = cfg.Filter[static_cast<std::size_t>(n - 1)];
        w.Indexed(kFilterStart, n, QByteArray::number(filter.Start));
        w.Indexed(kFilterLength, n, QByteArray::number(filter.Length));
    }
    w.Sequence(kPrefix, kPrefixHex, cfg.Prefix);
    w.Sequence(kPostfix, kPostfixHex, cfg.Postfix);
    w.Sequence(kOnRemove, kOnRemoveHex, cfg.OnRemove);
    w.Number(kDelimiter, cfg.Delimiter);
    w.Truth(kDisplayCardType, cfg.DisplayCardType);
    w.Truth(kCardSNConvert, cfg.CardSNConvert);
    w.Truth(kUseRightKeypad, cfg.UseRightKeypad);
    // The reader takes nothing from this count and places each entry by its own index.
    w.Number(kConvertCount, static_cast<qint32>(lines.size()));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        w.Indexed(kConvert, static_cast<int>(n + 1), ConvertValue(lines.at(n)));
    }
    w.Number(kAutoRead, bAutoRead ? 1 : 0);
    w.Number(kIDWithoutLeadingZeros, cfg.IDWithoutLeadingZeros ? 1 : 0);
    return w.Text();
}
