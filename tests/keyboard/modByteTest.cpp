#include "keyboard/modByte.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The name must be unique in its table and hold only letters, digits or underscores, because
// GoogleTest builds the test name from it.
struct HexCase {
    const char* name;
    QByteArray hex;
    QByteArray bytes;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << c.name;
}

class HexToStrTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexToStrTest, ReadsPairs) {
    EXPECT_EQ(modByte::HexToStr(GetParam().hex).toHex(' '), GetParam().bytes.toHex(' '));
}

// Spaces are dropped first, then the text is cut into pairs, and a pair is read up to its first
// non-digit. So "41-42" splits into "41", "-4" and "2", giving 41 00 02. Expected arrays carry an
// explicit length because a zero byte would otherwise end them.
INSTANTIATE_TEST_SUITE_P(
    Table, HexToStrTest,
    testing::Values(HexCase{"plain", "410D61", QByteArray("\x41\x0D\x61", 3)},
                    HexCase{"spaced", "41 0D 61", QByteArray("\x41\x0D\x61", 3)},
                    HexCase{"lowerCase", "410d61", QByteArray("\x41\x0D\x61", 3)},
                    HexCase{"oddLength", "410", QByteArray("\x41\x00", 2)},
                    HexCase{"oddLetters", "ABC", QByteArray("\xAB\x0C", 2)},
                    HexCase{"stopsAtNonDigit", "4G41", QByteArray("\x04\x41", 2)},
                    HexCase{"dashCountsAsCharacter", "41-42", QByteArray("\x41\x00\x02", 3)},
                    HexCase{"onlySpaces", "   ", QByteArray()}, HexCase{"empty", "", QByteArray()},
                    HexCase{"tabInsidePairSkipped", "4\t1", QByteArray("\x04\x01", 2)},
                    HexCase{"lineFeedInsidePairSkipped", "\n41", QByteArray("\x04\x01", 2)},
                    HexCase{"zeroInMiddleKept", "410042", QByteArray("\x41\x00\x42", 3)}),
    [](const testing::TestParamInfo<HexCase>& info) { return info.param.name; });

struct ToHexCase {
    const char* name;
    QByteArray bytes;
    QByteArray separator;
    QByteArray hex;
};

void PrintTo(const ToHexCase& c, std::ostream* os) {
    *os << c.name;
}

class StrToHexTest : public testing::TestWithParam<ToHexCase> {};

TEST_P(StrToHexTest, WritesUpperCasePairs) {
    EXPECT_EQ(modByte::StrToHex(GetParam().bytes, GetParam().separator), GetParam().hex);
    EXPECT_EQ(modByte::BytesToHex(GetParam().bytes, GetParam().separator), GetParam().hex);
}

// The separator goes between bytes only, so a single byte shows none.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToHexTest,
    testing::Values(ToHexCase{"noSeparator", QByteArray("\x41\x0D\x61", 3), "", "410D61"},
                    ToHexCase{"space", QByteArray("\x41\x0D\x61", 3), " ", "41 0D 61"},
                    ToHexCase{"longSeparator", QByteArray("\x00\xFF", 2), ", ", "00, FF"},
                    ToHexCase{"singleByteNoSeparator", QByteArray("\x0A", 1), "-", "0A"},
                    ToHexCase{"empty", QByteArray(), " ", ""}),
    [](const testing::TestParamInfo<ToHexCase>& info) { return info.param.name; });

TEST(ModByte, LengthsOfEmptyAreZero) {
    EXPECT_EQ(modByte::AnsiLen(QByteArray()), 0);
    EXPECT_EQ(modByte::AnsiLen(QString()), 0);
    EXPECT_EQ(modByte::ByteCount(QByteArray()), 0);
    EXPECT_TRUE(modByte::StrToBytes(QString()).isEmpty());
}

TEST(ModByte, TextCountsInCodePageBytes) {
    // The euro sign is one byte (0x80) in the code page, three in UTF-8.
    const QString text = QStringLiteral("A\u20ACb");
    EXPECT_EQ(modByte::AnsiLen(text), 3);
    // The literal is split because "\x80b" would be read as one longer hex escape.
    EXPECT_EQ(modByte::StrToBytes(text), QByteArray("A\x80") + "b");
    EXPECT_EQ(modByte::ByteCount(modByte::StrToBytes(text)), 3);
}

TEST(ModByte, EveryByteValueSurvivesHexRoundTrip) {
    QByteArray all;
    // The counter is an int, since an 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QByteArray hex = modByte::StrToHex(one);
        ASSERT_EQ(hex, QByteArray::number(b, 16).rightJustified(2, '0').toUpper()) << b;
        ASSERT_EQ(modByte::HexToStr(hex), one) << b;
        all.append(one);
    }
    EXPECT_EQ(modByte::HexToStr(modByte::StrToHex(all)), all);
    // The separating spaces must not shift the pairing.
    EXPECT_EQ(modByte::HexToStr(modByte::StrToHex(all, " ")), all);
}

} // namespace
