#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>
#include <optional>

// One line of the string-table list as the window shows it, with its tick.
// Fixed columns (from 1): tag 1-5, blank 6, card S/N blank-filled to 14 at 7-20, blank 21,
// output text from 22 on. The tick is the entry's enabled state.
struct StringTableEntryLine {
    QByteArray Text;
    bool Ticked = false;
    bool operator==(const StringTableEntryLine&) const = default;
};

namespace StringTable {

inline constexpr qint32 kTypeEmpty = 255;
inline constexpr qint32 kTypeUnknown = 240;
// A disabled entry carries this on top of its card-type code (241..245).
inline constexpr qint32 kDisabledOffset = 240;

inline constexpr qsizetype kTagWidth = 5;
inline constexpr qsizetype kCardSNWidth = 14;
inline constexpr qsizetype kCardSNColumn = kTagWidth + 1;                    // 0-based, column 7
inline constexpr qsizetype kOutputColumn = kCardSNColumn + kCardSNWidth + 1; // 0-based, column 22

// Tags of card types 1..5, in code order.
inline constexpr std::array<const char*, 5> kTags = {"[1K ]", "[4K ]", "[UL ]", "[DSF]", "[EM ]"};
// Shown for a type whose low four bits name no card; it reads back as kTypeUnknown.
inline constexpr const char* kUnknownTag = "[?? ]";

// Card-type code 1..5 of a tag, compared exactly; nullopt for anything else.
std::optional<qint32> TypeOfTag(const QByteArray& tag);

// The tag shown for a Type code, chosen by its low four bits.
QByteArray TagOfType(qint32 type);

// True unless all four high bits of the code are set (codes 240..255).
bool IsEnabledType(qint32 type);

// Columns 1 to 20 of an entry's line, the part that names its card: the tag of the type, a
// blank, the S/N cut or blank-filled to 14.
QByteArray EntryKey(qint32 type, const QByteArray& cardSN);

// The list line of one entry and its tick.
StringTableEntryLine LineFromConvert(const CardConvert& entry);

// The list as the window fills it from a record: one line per entry that is not empty,
// in entry order, without gaps.
QList<StringTableEntryLine> LinesFromConfig(const ReaderConfig& cfg);

// The record entry a list line stands for: Type from the tag (unknown tags give 240), and a
// known tag whose line is not ticked gives the disabled code (tag code + 240); S/N trimmed of
// blanks; output from column 22. An empty line is the empty entry.
CardConvert ConvertFromLine(const StringTableEntryLine& line);

// All 16 entries from the list, packed from entry 0; entries beyond the list are empty.
void ConvertFromLines(const QList<StringTableEntryLine>& lines, ReaderConfig& cfg);

} // namespace StringTable
