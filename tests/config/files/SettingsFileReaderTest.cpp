/*
 * Feeds literal settings texts to ReadInfoText and compares the outcome with a hand-built
 * expectation. One parameterized test serves the suites below: it reads each text into the record
 * from Base() and then follows one of two paths. A refused text must give the exact reason and
 * leave record and auto-read flag alone. An accepted text must give Base() with an emptied string
 * table plus the edits made by the case's function. The suites cover section and line-end rules,
 * value parsing, indexed keys, string table entries and malformed values.
 */
#include "ConfigFixtures.h"
#include "config/files/SettingsFile.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using ConfigFixtures::FactoryConfig;

// The record every case starts from: distinct values, so "unchanged" is visible.
ReaderConfig Base() {
    ReaderConfig cfg = FactoryConfig();
    cfg.BaudRate = 2400;
    cfg.Language = 1;
    cfg.Prefix = "P";
    cfg.Postfix = "Q";
    // Start 2 and Length 3 differ from what the cases write, so a line that sets one half shows
    // whether the other half was kept.
    cfg.Filter[0] = {2, 3};
    // Every entry is filled, so an entry that the reader failed to empty would still hold "old"
    // and break the comparison.
    cfg.Convert.fill({1, "11111111", "old"});
    return cfg;
}

// One text with its expected outcome. The name also becomes the suffix of the test's name, so
// within a suite it must be unique and hold only letters, digits or underscores, or GoogleTest
// rejects it.
struct ReaderCase {
    const char* name;
    // Built from a string literal, which QByteArray reads up to the first NUL, so a text with a
    // zero byte would need an explicit length.
    QByteArray text;
    std::function<void(ReaderConfig&, bool&)> expect; // turns Base() into the expected result
    const char* refused = nullptr; // the reason, for a file that is refused whole
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(SettingsReaderTest, Reads) {
    ReaderConfig cfg = Base();
    // Starts true, so AutoRead=0 has a visible effect and a text without that key must leave it
    // true.
    bool autoRead = true;
    QString error;
    const bool read = ReadInfoText(GetParam().text, cfg, autoRead, nullptr, &error);
    // A null reason, the default, means the text must be accepted. The case's function is not run
    // for a refused text, so such cases pass Nothing only to fill the field.
    if (GetParam().refused) {
        // Nothing of a refused file is taken, not even the emptied string table.
        EXPECT_FALSE(read);
        // The whole message is compared, including the line number and the quoted setting, so any
        // rewording in the reader has to be repeated in the cases.
        EXPECT_EQ(error, QString::fromLatin1(GetParam().refused));
        EXPECT_EQ(cfg, Base());
        EXPECT_TRUE(autoRead);
        return;
    }
    // Stops here on an unexpected refusal and prints the reader's reason, since the comparisons
    // below would only add noise.
    ASSERT_TRUE(read) << error.toStdString();

    ReaderConfig expected = Base();
    // Must come before the case's function runs: a case then lists only the entries its own text
    // fills, and those are not wiped again. Type 255 with two empty texts is the emptied entry.
    expected.Convert.fill({255, {}, {}}); // the string table is always emptied
    bool expectedAutoRead = true;
    GetParam().expect(expected, expectedAutoRead);
    // Compares the complete record, so a line that also changed a field it should not touch fails
    // the case.
    EXPECT_EQ(cfg, expected);
    EXPECT_EQ(autoRead, expectedAutoRead);
}

// For an accepted text this does not mean an untouched record: the string table is still expected
// to be emptied.
void Nothing(ReaderConfig&, bool&) {}

// Reading starts after the first [General] header and ends at the next well-formed header, even a
// second [General]; "[]" and "[Other" do not count as headers. Two cases whose other lines are
// ignored carry FileVersion=1.1, because a section without a known key is refused. Where lines end
// in CR LF, a lone LF stays part of the value unless a setting's name follows it, perhaps after
// blanks: then the whole file is refused, as the next setting would vanish into the value.
INSTANTIATE_TEST_SUITE_P(
    Sections, SettingsReaderTest,
    testing::Values(
        ReaderCase{"emptyFile", "", Nothing, "no [General] section, so no settings"},
        ReaderCase{"noGeneralSection", "Baudrate=4800\r\nLanguage=3\r\n", Nothing,
                   "no [General] section, so no settings"},
        ReaderCase{"plainText", "hello world\n", Nothing, "no [General] section, so no settings"},
        ReaderCase{"noKnownKey", "[General]\r\nhello=world\r\n", Nothing,
                   "no settings in its [General] section"},
        ReaderCase{"lowerCaseSectionMixedCaseKey", "[general]\r\nbaudRATE=4800\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 4800; }},
        ReaderCase{"blanksAroundSectionName", "  [ General ]  \r\n  Baudrate=4800\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 4800; }},
        ReaderCase{"linesBeforeGeneralIgnored",
                   "Baudrate=4800\r\n[Other]\r\nLanguage=3\r\n[General]\r\nDelimiter=0\r\n",
                   [](ReaderConfig& c, bool&) { c.Delimiter = 0; }},
        ReaderCase{"nextSectionEndsReading",
                   "[General]\r\nBaudrate=4800\r\n[Other]\r\nLanguage=3\r\n[General]\r\n"
                   "Delimiter=0\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 4800; }},
        ReaderCase{"secondGeneralEndsReading",
                   "[General]\r\nBaudrate=4800\r\n[GENERAL]\r\nLanguage=3\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 4800; }},
        ReaderCase{"brokenHeadersAreSkipped", "[General]\r\n[]\r\n[Other\r\nLanguage=3\r\n",
                   [](ReaderConfig& c, bool&) { c.Language = 3; }},
        ReaderCase{"blankBeforeEqualsIgnored", "[General]\r\nFileVersion=1.1\r\nBaudrate =4800\r\n",
                   Nothing},
        ReaderCase{"lineWithoutEqualsIgnored", "[General]\r\nFileVersion=1.1\r\nBaudrate\r\n=5\r\n",
                   Nothing},
        ReaderCase{"lineFeedInAValueDoesNotEndLine",
                   "[General]\r\nPrefix=a\nb\r\nConvert(1)=+[1K ],12345678,A\nFoo=1\r\n"
                   "Delimiter=0",
                   [](ReaderConfig& c, bool&) {
                       // "b" after the LF does not begin a setting, so the LF is data and the
                       // value runs on to the CR LF.
                       c.Prefix = "a\nb";
                       // Foo is no known key, so "Foo=1" after the LF stays in the entry's text
                       // although it looks like a setting.
                       c.Convert[0] = {1, "12345678", "A\nFoo=1"};
                       // The last line has no line end and must still be read.
                       c.Delimiter = 0;
                   }},
        ReaderCase{"lineFeedBeforeASettingIsALostCarriageReturn",
                   "[General]\r\nUseRightKeypad=True\nConvertCount=2\r\n", Nothing,
                   "line 2 (UseRightKeypad=True) ends in LF alone where the file's lines end in "
                   "CR LF; the next line would be read into it"},
        ReaderCase{"lineFeedBeforeABlankIndentedIndexedSetting",
                   "[General]\r\nDelimiter=0\r\nConvert(3)=+[1K ],12345678,Guest\n"
                   "  autoread=1\r\n",
                   Nothing,
                   "line 3 (Convert(3)=+[1K ],12345678,Guest) ends in LF alone where the file's "
                   "lines end in CR LF; the next line would be read into it"},
        ReaderCase{"lineFeedAtTheVeryEndEndsTheLastLine",
                   "[General]\r\nBaudrate=4800\r\nDelimiter=0\n\n",
                   [](ReaderConfig& c, bool&) {
                       // The text has CR LF elsewhere, yet the two LFs at its very end are not
                       // taken into the last value; otherwise Delimiter would not be a number and
                       // the file would be refused.
                       c.BaudRate = 4800;
                       c.Delimiter = 0;
                   }},
        ReaderCase{"lineFeedLineEndsWithoutAnyCarriageReturn",
                   "[General]\nBaudrate=4800\nPrefix=a b\n\nConvert(1)=+[1K ],12345678,A\n"
                   "Language=3",
                   [](ReaderConfig& c, bool&) {
                       // With no CR in the whole text, LF is the line end, and the empty line
                       // between settings is passed over.
                       c.BaudRate = 4800;
                       c.Prefix = "a b";
                       c.Convert[0] = {1, "12345678", "A"};
                       c.Language = 3;
                   }},
        ReaderCase{"bareCarriageReturnEndsLine", "[General]\rBaudrate=4800\rLanguage=3",
                   [](ReaderConfig& c, bool&) {
                       // A CR without LF ends a line as well.
                       c.BaudRate = 4800;
                       c.Language = 3;
                   }},
        ReaderCase{"laterLineWins", "[General]\r\nBaudrate=4800\r\nBaudrate=9600\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 9600; }}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Numbers are stored as read, not clamped to a narrower range. For sequences, the hex line beats
// the plain one: Prefix=Aa with PrefixHex=410D61 gives A, CR, a, since the plain line cannot carry
// the CR.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsReaderTest,
    testing::Values(
        ReaderCase{"numbersFaithfulOutOfRegisterRange",
                   "[General]\r\nLanguage=300\r\nDelimiter=-1\r\nCardIDNumericSystem=2.5\r\n"
                   "CardIDNumericSequence=3.5\r\nEMCardIDNumericSequence= 1 2\t\r\n"
                   "Baudrate=9.6e3\r\n",
                   [](ReaderConfig& c, bool&) {
                       c.Language = 300;
                       c.Delimiter = -1;
                       // Halves round to the even neighbour: 2.5 gives 2 here, while 3.5 gives 4
                       // on the next line.
                       c.CardIDNumericSystem = 2;
                       c.CardIDNumericSequence = 4;
                       // Blanks and tabs are dropped wherever they stand, so " 1 2" and a tab read
                       // as 12.
                       c.EMCardIDNumericSequence = 12;
                       c.BaudRate = 9600;
                   }},
        ReaderCase{"truthValues",
                   "[General]\r\nDisplayCardType=1\r\nCardSNConvert=true\r\n"
                   "UseRightKeypad= FALSE \r\nIDWithoutLeadingZeros=-1\r\nAutoRead=0\r\n",
                   [](ReaderConfig& c, bool& autoRead) {
                       c.DisplayCardType = true;
                       c.CardSNConvert = true;
                       c.UseRightKeypad = false;
                       // Any nonzero number is true, -1 included.
                       c.IDWithoutLeadingZeros = true;
                       // The auto-read choice is not part of ReaderConfig; it comes back through
                       // its own argument.
                       autoRead = false;
                   }},
        ReaderCase{"valueKeepsItsBlanks", "[General]\r\nPrefix= a b \r\n",
                   [](ReaderConfig& c, bool&) { c.Prefix = " a b "; }},
        ReaderCase{"hexLineOverridesPlainLine", "[General]\r\nPrefix=Aa\r\nPrefixHex=410D61\r\n",
                   [](ReaderConfig& c, bool&) { c.Prefix = "A\ra"; }},
        ReaderCase{"plainLineAloneSetsSequence", "[General]\r\nPostfix=xyz\r\nOnRemove=\r\n",
                   [](ReaderConfig& c, bool&) {
                       c.Postfix = "xyz";
                       // An empty value is a valid empty sequence, unlike an empty number, which
                       // refuses the file.
                       c.OnRemove = "";
                   }},
        ReaderCase{"hexOnlySequences", "[General]\r\nPostfixHex=000D\r\nOnRemoveHex=09 41\r\n",
                   [](ReaderConfig& c, bool&) {
                       // The length is needed because the first byte is zero: without it the
                       // literal would end at once and the expected value would be empty.
                       c.Postfix = QByteArray("\x00\r", 2);
                       // The blank between the hex pairs is skipped: 09 is a tab and 41 is A.
                       c.OnRemove = "\tA";
                   }},
        ReaderCase{"unknownKeysIgnored",
                   "[General]\r\nFileVersion=9\r\nConvertCount=5\r\nFoo=1\r\n", Nothing}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Indexes count from 1 in the text and from 0 in the record. A missing, unreadable or outside
// index drops its line without refusing the file. 4294967298 is 2^32 + 2, so cutting it to 32 bits
// would wrongly hit filter 2.
INSTANTIATE_TEST_SUITE_P(
    Indexes, SettingsReaderTest,
    testing::Values(
        ReaderCase{"filterIndexesOneToTen",
                   "[General]\r\nFilter_Start(1)=4\r\nfilter_length(10)=-3\r\n",
                   [](ReaderConfig& c, bool&) {
                       // Only Start changes; Length keeps the 3 from Base().
                       c.Filter[0].Start = 4;
                       // Index 10 is the last one accepted, and the key matches in lower case too.
                       c.Filter[9].Length = -3;
                   }},
        ReaderCase{"filterIndexOutsideIgnored",
                   "[General]\r\nFilter_Start(11)=3\r\nFilter_Start=3\r\nFilter_Start(0)=3\r\n"
                   "Filter_Length(-1)=3\r\nFilter_Start(x)=3\r\nFilter_Start(4294967298)=3\r\n",
                   Nothing},
        ReaderCase{"indexReadAsNumber",
                   "[General]\r\nFilter_Start( 2 )=7\r\nFilter_Length(2.5)=6\r\n"
                   "Filter_Start(3=9\r\n",
                   [](ReaderConfig& c, bool&) {
                       // The index follows the number rules: " 2 " is 2, and 2.5 rounds to the
                       // even 2, so both lines land in Filter[1].
                       c.Filter[1].Start = 7;
                       c.Filter[1].Length = 6;
                       // The closing parenthesis may be missing; "(3" is still index 3.
                       c.Filter[2].Start = 9;
                   }},
        ReaderCase{"parenthesisFirstIsNoIndex", "[General]\r\nFileVersion=1.1\r\n(1)=5\r\n",
                   Nothing}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// A value is an optional mark, a tag, a serial number and an output text, parted by the first two
// commas. A plus or no mark gives the tag's own type number and a minus adds 240, so [1K ] is 1 or
// 241. A line with a single comma, no index or an index outside 1 to 16 is ignored, and its entry
// stays emptied.
INSTANTIATE_TEST_SUITE_P(
    Convert, SettingsReaderTest,
    testing::Values(
        ReaderCase{"enabledAndDisabledEntries",
                   "[General]\r\nConvert(1)=+[1K ],1A2B3C4D      ,Door 1\r\n"
                   "Convert(16)=-[EM ],0011223344    ,Guest\r\n",
                   [](ReaderConfig& c, bool&) {
                       // The blanks that pad the serial number are kept, not trimmed.
                       c.Convert[0] = {1, "1A2B3C4D      ", "Door 1"};
                       c.Convert[15] = {245, "0011223344    ", "Guest"};
                   }},
        ReaderCase{"tagCaseAndBlanksAndFurtherCommas",
                   "[General]\r\nConvert(2)=[1k ],12345678,A,B\r\n"
                   "Convert(3)=  - [dsf] ,x,\r\n",
                   [](ReaderConfig& c, bool&) {
                       // No mark counts as enabled, the tag matches in lower case, and commas
                       // after the second belong to the output.
                       c.Convert[1] = {1, "12345678", "A,B"};
                       // The blanks around the tag keep it from being recognised, so this gives
                       // 240, where "-[dsf]" without blanks gives 244.
                       c.Convert[2] = {240, "x", ""};
                   }},
        ReaderCase{"markedTagsOfEveryType",
                   "[General]\r\nConvert(1)=-[1K ],a,b\r\nConvert(2)=-[4K ],a,b\r\n"
                   "Convert(3)=-[UL ],a,b\r\nConvert(4)=+[DSF],a,b\r\nConvert(5)=-[dsf],a,b\r\n",
                   [](ReaderConfig& c, bool&) {
                       c.Convert[0] = {241, "a", "b"};
                       c.Convert[1] = {242, "a", "b"};
                       c.Convert[2] = {243, "a", "b"};
                       // The same tag with both marks: 4 when enabled, and 240 + 4 = 244 in the
                       // next entry.
                       c.Convert[3] = {4, "a", "b"};
                       c.Convert[4] = {244, "a", "b"};
                   }},
        ReaderCase{"unknownTagWithMarkIs240",
                   "[General]\r\nConvert(1)=-[XX ],01,o\r\nConvert(2)=+,01,o\r\n",
                   [](ReaderConfig& c, bool&) {
                       c.Convert[0] = {240, "01", "o"};
                       // A mark without a tag is treated like an unknown tag, and the plus does
                       // not bring the value below 240.
                       c.Convert[1] = {240, "01", "o"};
                   }},
        ReaderCase{"oneCommaOrBadIndexIgnored",
                   "[General]\r\nConvert(1)=+[1K ],12345678\r\nConvert(0)=+[1K ],1,A\r\n"
                   "Convert(17)=+[1K ],1,A\r\nConvert=+[1K ],1,A\r\n",
                   Nothing}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Values that are not well-formed refuse the whole file, named by their line; a value the
// reading rules would take as 0, False or a leading part is never written to a reader.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SettingsReaderTest,
    testing::Values(
        ReaderCase{"lineFeedInANumber", "[General]\r\nLanguage=ab\nc\r\n", Nothing,
                   "line 2: Language=ab<LF>c is not a number"},
        ReaderCase{"emptyNumber", "[General]\r\nBaudrate=4800\r\nLanguage=\r\n", Nothing,
                   "line 3: Language= is not a number"},
        ReaderCase{"beyond32Bits", "[General]\r\nLanguage=4294967296\r\n", Nothing,
                   "line 2: Language=4294967296 is out of range (-2147483648 to 2147483647)"},
        ReaderCase{"exponentBeyond32Bits", "[General]\r\nlanguage=1e10\r\n", Nothing,
                   "line 2: language=1e10 is out of range (-2147483648 to 2147483647)"},
        ReaderCase{"numberWithTrailingText", "[General]\nBaudrate=4800abc\n", Nothing,
                   "line 2: Baudrate=4800abc is not a number"},
        ReaderCase{"filterLength", "[General]\r\nFilter_Length(3)=x\r\n", Nothing,
                   "line 2: Filter_Length(3)=x is not a number"},
        ReaderCase{"truthWord", "[General]\r\nDisplayCardType=yes\r\n", Nothing,
                   "line 2: DisplayCardType=yes is not True, False or a number"},
        ReaderCase{"emptyAutoRead", "[General]\r\nAutoRead=\r\n", Nothing,
                   "line 2: AutoRead= is not True, False or a number"},
        // Lines count as an editor counts them, a LF inside a value included.
        ReaderCase{"lineNumberAfterALineFeedInAValue",
                   "[General]\r\nPrefix=a\nb\r\nDelimiter=\x01\r\n", Nothing,
                   "line 4: Delimiter=<SOH> is not a number"},
        // Outside [General] nothing is read, so nothing is checked.
        ReaderCase{"otherSectionsAreNotChecked",
                   "Language=x\r\n[General]\r\nBaudrate=4800\r\n[Other]\r\nLanguage=y\r\n",
                   [](ReaderConfig& c, bool&) { c.BaudRate = 4800; }}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

} // namespace
