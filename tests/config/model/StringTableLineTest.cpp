#include "config/model/StringTableLine.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using StringTable::ConvertFromLine;
using StringTable::LineFromConvert;

struct LineCase {
    const char* name;
    CardConvert entry;
    QByteArray text;
    bool ticked;
    CardConvert readBack; // what the list line gives back to the record
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class StringTableLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(StringTableLineTest, BuildsLineAndReadsItBack) {
    const LineCase& c = GetParam();
    const StringTableEntryLine line = LineFromConvert(c.entry);
    EXPECT_EQ(line.Text, c.text);
    EXPECT_EQ(line.Ticked, c.ticked);
    EXPECT_EQ(ConvertFromLine(line), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Table, StringTableLineTest,
                         testing::Values(LineCase{"mifare1K",
                                                  {1, "12345678", "ABC"},
                                                  "[1K ] 12345678       ABC",
                                                  true,
                                                  {1, "12345678", "ABC"}},
                                         LineCase{"desfireFullWidth",
                                                  {4, "0102030405060A", "x"},
                                                  "[DSF] 0102030405060A x",
                                                  true,
                                                  {4, "0102030405060A", "x"}},
                                         LineCase{"disabledEm",
                                                  {245, "0011223344", "Guest"},
                                                  "[EM ] 0011223344     Guest",
                                                  false,
                                                  {245, "0011223344", "Guest"}},
                                         LineCase{"disabledKeepsLowBitsTag",
                                                  {243, "", ""},
                                                  "[UL ]                ",
                                                  false,
                                                  {243, "", ""}},
                                         LineCase{"unknownType",
                                                  {240, "", "Out"},
                                                  "[?? ]                Out",
                                                  false,
                                                  {240, "", "Out"}},
                                         LineCase{"unknownLowBitsEnabled",
                                                  {7, "AB", "o"},
                                                  "[?? ] AB             o",
                                                  true,
                                                  {240, "AB", "o"}},
                                         LineCase{"longSerialCut",
                                                  {2, "0123456789ABCDEF", "a,b"},
                                                  "[4K ] 0123456789ABCD a,b",
                                                  true,
                                                  {2, "0123456789ABCD", "a,b"}},
                                         LineCase{"outputKeepsBlanks",
                                                  {5, "0A0B0C0D0E", " two  "},
                                                  "[EM ] 0A0B0C0D0E      two  ",
                                                  true,
                                                  {5, "0A0B0C0D0E", " two  "}}),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             return info.param.name;
                         });

TEST(StringTableLine, EmptyLineIsEmptyEntry) {
    EXPECT_EQ(ConvertFromLine({}), (CardConvert{255, {}, {}}));
}

TEST(StringTableLine, TagIsMatchedExactly) {
    // The list holds tags as built; a lower-case tag is no tag there.
    EXPECT_EQ(ConvertFromLine({"[1k ] 12345678       A", true}).Type, 240);
}

TEST(StringTableLine, ListSkipsEmptyEntriesAndPacksBack) {
    ReaderConfig cfg;
    for (CardConvert& e : cfg.Convert) {
        e = {255, {}, {}};
    }
    cfg.Convert[2] = {1, "0A1B2C3D", "first"};
    cfg.Convert[9] = {241, "11223344", "second"};
    cfg.Convert[15] = {3, "01020304050607", "third"};

    const QList<StringTableEntryLine> lines = StringTable::LinesFromConfig(cfg);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].Text, "[1K ] 0A1B2C3D       first");
    EXPECT_EQ(lines[1].Text, "[1K ] 11223344       second");
    EXPECT_FALSE(lines[1].Ticked);
    EXPECT_EQ(lines[2].Text, "[UL ] 01020304050607 third");

    ReaderConfig back;
    back.Convert.fill({7, "stale", "stale"});
    StringTable::ConvertFromLines(lines, back);
    EXPECT_EQ(back.Convert[0], cfg.Convert[2]);
    EXPECT_EQ(back.Convert[1], cfg.Convert[9]);
    EXPECT_EQ(back.Convert[2], cfg.Convert[15]);
    for (std::size_t n = 3; n < back.Convert.size(); ++n) {
        EXPECT_EQ(back.Convert[n], (CardConvert{255, {}, {}})) << n;
    }
}

} // namespace
