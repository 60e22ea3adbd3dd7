/*
 * Checks the byte tables behind the key text: the Windows-1252 conversion in both directions, the
 * tags that stand for control characters, and the name shown for a code. Every conversion that can
 * be undone is run there and back over its whole range.
 */
#include "keyboard/Cp1252.h"

#include "keyboard/AsciiName.h"
#include "keyboard/ControlCharNames.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = Cp1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1252::encode(text), all);
}

TEST(Cp1252, MapsTheWindowsSpecificBytes) {
    EXPECT_EQ(Cp1252::toUnicode(0x80), QChar(0x20AC));
    EXPECT_EQ(Cp1252::toUnicode(0x81), QChar(0x0081));
    EXPECT_EQ(Cp1252::toUnicode(0x9F), QChar(0x0178));
    EXPECT_EQ(Cp1252::toUnicode(0xE9), QChar(0x00E9));
}

TEST(Cp1252, CharactersOutsideBecomeQuestionMarks) {
    // One replacement per character, also for a character outside the basic plane.
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("a\xC5\x82"
                                               "b\xF0\x9F\x98\x80")),
              "a?b?");
}

TEST(ControlCharNames, TagsAndLookup) {
    EXPECT_EQ(ControlCharNames::tag(0), "<NUL>");
    EXPECT_EQ(ControlCharNames::tag(9), "<TAB>");
    EXPECT_EQ(ControlCharNames::tag(13), "<CR>");
    EXPECT_EQ(ControlCharNames::tag(31), "<US>");
    EXPECT_TRUE(ControlCharNames::tag(32).isEmpty());
    EXPECT_EQ(ControlCharNames::codeOfTag("<cr>"), 13);
    EXPECT_EQ(ControlCharNames::codeOfTag("<Esc>"), 27);
    EXPECT_EQ(ControlCharNames::codeOfTag("<HT>"), -1);
    for (int code = 0; code < ControlCharNames::kCount; ++code) {
        EXPECT_EQ(ControlCharNames::codeOfTag(ControlCharNames::tag(code)), code);
    }
}

TEST(AsciiName, NamesEveryCode) {
    const struct {
        // An int, so that a failure prints the number; a quint8 would be streamed as a character.
        int code;
        const char* name;
    } cases[] = {{0, "NUL"}, {9, "TAB"}, {13, "CR"}, {31, "US"}, {32, "(SP)"}, {33, "!"},
                 {65, "A"},  {126, "~"}, {128, ""},  {200, ""},  {255, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetASCIIName(static_cast<quint8>(c.code)), QString::fromLatin1(c.name)) << c.code;
    EXPECT_EQ(GetASCIIName(127), QString(QChar(127)));
}
