/*
 * Checks how the text of a setting becomes a number or a truth value, and how the same text is
 * judged well-formed. The two sides differ on purpose in these tables: Number and Truth give a
 * result for any text, while NumberProblem and TruthProblem return a reason for text that is not
 * clean, or nothing. "4800abc", for example, reads as 4800 but is reported as not a number. Each
 * table runs through one parameterized test, and a last test covers ReadLong, which can also
 * report that there is no number.
 */
#include "config/files/SettingsValue.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct NumberCase {
    const char* name;
    QByteArray text;
    // Zero stands both for a real zero and for text that has no number or one outside 32 bits.
    qint32 number;
};

// Must share the namespace of NumberCase for GoogleTest to pick it up; failures then show the
// case's name.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(SettingsNumberTest, Reads) {
    EXPECT_EQ(SettingsValue::Number(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsNumberTest,
    testing::Values(
        NumberCase{"plain", "9600", 9600}, NumberCase{"negative", "-5", -5},
        NumberCase{"plusSign", "+7", 7}, NumberCase{"blanksAnywhere", " 1 9\t2 00 ", 19200},
        NumberCase{"trailingText", "4800abc", 4800}, NumberCase{"noDigits", "abc", 0},
        NumberCase{"empty", "", 0}, NumberCase{"signOnly", "-", 0}, NumberCase{"pointOnly", ".", 0},
        NumberCase{"halfDownToEven", "2.5", 2}, NumberCase{"halfUpToEven", "3.5", 4},
        NumberCase{"negativeHalfToEven", "-2.5", -2},
        NumberCase{"negativeHalfUpToEven", "-3.5", -4}, NumberCase{"aboveHalf", "2.51", 3},
        NumberCase{"leadingPoint", ".6", 1}, NumberCase{"smallHalf", "0.5", 0},
        NumberCase{"exponent", "1.5e3", 1500}, NumberCase{"negativeExponent", "25E-1", 2},
        NumberCase{"exponentWithoutDigits", "12e", 12}, NumberCase{"commaStops", "1,5", 1},
        NumberCase{"lineFeedStops", "7\n8", 7}, NumberCase{"largest", "2147483647", 2147483647},
        NumberCase{"smallest", "-2147483648", -2147483647 - 1},
        NumberCase{"aboveRange", "2147483648", 0}, NumberCase{"belowRange", "-2147483649", 0},
        NumberCase{"roundsIntoRange", "2147483647.4", 2147483647},
        NumberCase{"roundsOutOfRange", "2147483647.5", 0}, NumberCase{"hugeExponent", "1e999", 0},
        NumberCase{"manyDigits", "99999999999999999999", 0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

// A text and the truth value it must read as, with false also standing for text that is neither
// word nor number.
struct TruthCase {
    const char* name;
    QByteArray text;
    bool truth;
};

void PrintTo(const TruthCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsTruthTest : public testing::TestWithParam<TruthCase> {};

TEST_P(SettingsTruthTest, Reads) {
    EXPECT_EQ(SettingsValue::Truth(GetParam().text), GetParam().truth);
}

// The words match in any letter case with blanks around them; otherwise a number is true unless it
// is zero. It is not rounded first, so 0.4 is true although it would round to 0. Trailing text
// makes the result false, so "1abc" is false where Number would take the leading 1. A number too
// large for a double still counts as nonzero, and one too small for it counts as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsTruthTest,
    testing::Values(TruthCase{"trueWord", "True", true}, TruthCase{"lowerTrue", "true", true},
                    TruthCase{"upperTrue", "TRUE", true}, TruthCase{"falseWord", "False", false},
                    TruthCase{"blanksAroundWord", " true ", true}, TruthCase{"one", "1", true},
                    TruthCase{"minusOne", "-1", true}, TruthCase{"two", "2", true},
                    TruthCase{"fraction", "0.4", true}, TruthCase{"zero", "0", false},
                    TruthCase{"zeroPointZero", "0.0", false}, TruthCase{"yes", "yes", false},
                    TruthCase{"empty", "", false}, TruthCase{"numberWithText", "1abc", false},
                    TruthCase{"truthy", "Truely", false},
                    TruthCase{"tooLargeForADouble", "1e400", true},
                    TruthCase{"tooLargeNegative", "-1e400", true},
                    TruthCase{"tooLargeByDigits", "0.01e400", true},
                    TruthCase{"tooSmallForADouble", "1e-400", false},
                    TruthCase{"zeroWithHugeExponent", "0e999", false}),
    [](const testing::TestParamInfo<TruthCase>& info) { return info.param.name; });

// Each text goes through both checks, since one may accept what the other rejects.
struct WellFormedCase {
    const char* name;
    QByteArray text;
    const char* numberProblem; // empty when the text is a well-formed number
    const char* truthProblem;  // empty when it is a well-formed truth value
};

void PrintTo(const WellFormedCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsWellFormedTest : public testing::TestWithParam<WellFormedCase> {};

TEST_P(SettingsWellFormedTest, Checks) {
    // Qt treats a null and an empty QString as equal, so either one passes where no problem is
    // expected.
    EXPECT_EQ(SettingsValue::NumberProblem(GetParam().text),
              QString::fromLatin1(GetParam().numberProblem));
    EXPECT_EQ(SettingsValue::TruthProblem(GetParam().text),
              QString::fromLatin1(GetParam().truthProblem));
}

constexpr char kNoNumber[] = "is not a number";
// The reader puts the line number, key and value before these words, so the refusal messages in
// its tests end in the same text.
constexpr char kOutOfRange[] = "is out of range (-2147483648 to 2147483647)";
constexpr char kNoTruth[] = "is not True, False or a number";

// Only numbers have a range: 4294967296 and 1e400 are too large as numbers but raise no problem as
// truth values. A fraction such as 2.5 is well-formed, whereas an exponent without digits is not,
// although Number reads "12e" as 12.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsWellFormedTest,
    testing::Values(WellFormedCase{"plain", "9600", "", ""},
                    WellFormedCase{"blanksAndTabsAnywhere", " 1 9\t2 00 ", "", ""},
                    WellFormedCase{"fraction", "2.5", "", ""},
                    WellFormedCase{"exponent", "1.5e3", "", ""},
                    WellFormedCase{"largest", "2147483647", "", ""},
                    WellFormedCase{"smallest", "-2147483648", "", ""},
                    WellFormedCase{"aboveRange", "4294967296", kOutOfRange, ""},
                    WellFormedCase{"exponentAboveRange", "1e10", kOutOfRange, ""},
                    WellFormedCase{"tooLargeForADouble", "1e400", kOutOfRange, ""},
                    WellFormedCase{"empty", "", kNoNumber, kNoTruth},
                    WellFormedCase{"blanksOnly", "  ", kNoNumber, kNoTruth},
                    WellFormedCase{"lineFeedInside", "ab\nc", kNoNumber, kNoTruth},
                    WellFormedCase{"numberThenLineFeed", "7\n8", kNoNumber, kNoTruth},
                    WellFormedCase{"trailingText", "4800abc", kNoNumber, kNoTruth},
                    WellFormedCase{"exponentWithoutDigits", "12e", kNoNumber, kNoTruth},
                    WellFormedCase{"trueWord", " tRuE ", kNoNumber, ""},
                    WellFormedCase{"falseWord", "False", kNoNumber, ""},
                    WellFormedCase{"yes", "yes", kNoNumber, kNoTruth}),
    [](const testing::TestParamInfo<WellFormedCase>& info) { return info.param.name; });

// Unlike Number, this keeps "no number" apart from 0, which matters where 0 must not stand in for
// unreadable text.
TEST(SettingsValue, ReadLongTellsMissingFromZero) {
    EXPECT_EQ(SettingsValue::ReadLong("0"), 0);
    EXPECT_EQ(SettingsValue::ReadLong("x"), std::nullopt);
    // This is 2^32 + 2; it must give no value rather than wrap round to 2.
    EXPECT_EQ(SettingsValue::ReadLong("4294967298"), std::nullopt);
    // Text after the digits is ignored, so an index can be read with its closing parenthesis still
    // attached.
    EXPECT_EQ(SettingsValue::ReadLong("3)"), 3);
}

} // namespace
