/*
 * Turns the card entries of a record into fixed-column list lines and back. Both directions share
 * the tag table and the column constants, so a line is cut at the places where it was put
 * together. The round trip is not exact: a type that names no card comes back as 240, and empty
 * entries between filled ones are closed up.
 */
#include "config/model/StringTableLine.h"

#include "config/model/Blanks.h"
#include "config/model/CardTypes.h"

namespace StringTable {

std::optional<qint32> TypeOfTag(const QByteArray& tag) {
    for (std::size_t i = 0; i < kTags.size(); ++i) {
        if (tag == kTags[i]) {
            // Codes start at 1 and the table at 0: "[UL ]" at index 2 gives 3.
            return static_cast<qint32>(i + 1);
        }
    }
    return std::nullopt;
}

QByteArray TagOfType(qint32 type) {
    // Masking removes the disabled offset: 243 is 0xF3 and gives 3, "[UL ]". 240 gives 0 and 255
    // gives 15, which both end at the unknown tag.
    const qint32 card = type & 0x0F;
    if (card >= 1 && card <= static_cast<qint32>(kTags.size())) {
        return kTags[static_cast<std::size_t>(card - 1)];
    }
    return kUnknownTag;
}

bool IsEnabledType(qint32 type) {
    return !CardTypes::IsDisabled(type);
}

QByteArray EntryKey(qint32 type, const QByteArray& cardSN) {
    return TagOfType(type) + ' ' + cardSN.left(kCardSNWidth).leftJustified(kCardSNWidth, ' ');
}

StringTableEntryLine LineFromConvert(const CardConvert& entry) {
    QByteArray text = EntryKey(entry.Type, entry.CardSN);
    text.append(' ');
    text.append(entry.Output);
    return {text, IsEnabledType(entry.Type)};
}

QList<StringTableEntryLine> LinesFromConfig(const ReaderConfig& cfg) {
    QList<StringTableEntryLine> lines;
    for (const CardConvert& entry : cfg.Convert) {
        if (entry.Type != kTypeEmpty) {
            lines.append(LineFromConvert(entry));
        }
    }
    return lines;
}

CardConvert ConvertFromLine(const StringTableEntryLine& line) {
    CardConvert entry;
    if (line.Text.isEmpty()) {
        entry.Type = kTypeEmpty;
        return entry;
    }
    const std::optional<qint32> type = TypeOfTag(line.Text.left(kTagWidth));
    if (!type) {
        // The tick is not looked at here, so an unknown tag gives 240 either way.
        entry.Type = kTypeUnknown;
    } else {
        // The tick is the only place the window keeps an entry's disabled state, so it has to
        // reach the record the same way a settings file's "-" mark does.
        entry.Type = line.Ticked ? *type : *type + kDisabledOffset;
    }
    entry.CardSN = Blanks::Trim(line.Text.mid(kCardSNColumn, kCardSNWidth));
    entry.Output = line.Text.mid(kOutputColumn);
    return entry;
}

void ConvertFromLines(const QList<StringTableEntryLine>& lines, ReaderConfig& cfg) {
    for (qsizetype n = 0; n < static_cast<qsizetype>(cfg.Convert.size()); ++n) {
        // The default line has no text and becomes an empty entry, which clears what the record
        // held past the end of the list. Lines beyond the record's size are ignored.
        cfg.Convert[static_cast<std::size_t>(n)] =
            ConvertFromLine(n < lines.size() ? lines.at(n) : StringTableEntryLine{});
    }
}

} // namespace StringTable
