// Files bound for a reader without a window: complete or refused, values that fit or refused,
// and the comparison of a reader with a file.
#include "ConfigFixtures.h"
#include "DroppedKeys.h"
#include "config/files/SettingsFile.h"
#include "config/files/SettingsForReader.h"
#include "config/model/ReaderConfigCheck.h"
#include "config/model/ReaderConfigDiff.h"
#include "config/model/StringTableLine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ConfigFixtures::FactoryConfig;
using ConfigFixtures::WorkedExampleConfig;

const QString kDataDir = QStringLiteral(TKL482_TEST_DATA_DIR);

class CompleteFileTest : public testing::Test {
protected:
    QString write(const QByteArray& text) {
        const QString path = m_dir.filePath(QStringLiteral("f%1.txt").arg(m_count++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    static QByteArray workedExample() {
        return ConfigFixtures::ReadAll(kDataDir + "/worked_example.txt");
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

// The speed-only file names every missing setting, the last one too, and not the one it holds.
TEST_F(CompleteFileTest, EveryMissingSettingIsNamed) {
    ReaderConfig cfg;
    bool autoRead = false;
    QString error;
    EXPECT_FALSE(
        OpenCompleteInfoFile(write("[General]\r\nBaudrate=9600\r\n"), cfg, autoRead, &error));
    EXPECT_TRUE(error.endsWith(QLatin1String("IDWithoutLeadingZeros"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("Baudrate")));
}

// Every required setting dropped in turn: the file is refused naming exactly that setting, and
// the record keeps what it held (nothing is made up for the missing setting).
TEST_F(CompleteFileTest, EachRequiredSettingDroppedIsNamed) {
    const QByteArray factory = ConfigFixtures::ReadAll(QStringLiteral(TKL482_DEFAULT_INI_SOURCE));
    ASSERT_FALSE(factory.isEmpty());
    ReaderConfig before = WorkedExampleConfig();
    before.UseRightKeypad = true;
    before.Prefix = "kept";
    const QList<tkl482::test::DroppedKey> cases = tkl482::test::droppedKeyFiles(factory);
    ASSERT_EQ(cases.size(), 36);
    for (const tkl482::test::DroppedKey& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        ASSERT_NE(c.text, factory);
        ReaderConfig cfg = before;
        bool autoRead = false;
        QString error;
        EXPECT_FALSE(OpenCompleteInfoFile(write(c.text), cfg, autoRead, &error));
        EXPECT_EQ(error, QStringLiteral("settings missing: ") + QString::fromLatin1(c.named));
        EXPECT_EQ(cfg, before);
        EXPECT_FALSE(autoRead);
    }
    // Either form of the sequences alone makes a whole file.
    for (const QByteArrayList& form : {QByteArrayList{"PrefixHex", "PostfixHex", "OnRemoveHex"},
                                       QByteArrayList{"Prefix", "Postfix", "OnRemove"}}) {
        ReaderConfig cfg = before;
        bool autoRead = false;
        QString error;
        EXPECT_TRUE(OpenCompleteInfoFile(write(tkl482::test::withoutKeys(factory, form)), cfg,
                                         autoRead, &error))
            << error.toStdString();
        EXPECT_EQ(cfg, FactoryConfig());
    }
}

TEST_F(CompleteFileTest, CompleteFilesAreRead) {
    ReaderConfig cfg;
    bool autoRead = false;
    QString error;
    ASSERT_TRUE(OpenCompleteInfoFile(write(workedExample()), cfg, autoRead, &error))
        << error.toStdString();
    ReaderConfig expected = WorkedExampleConfig();
    expected.Convert[0].CardSN = "1A2B3C4D      "; // the file keeps its column's filler
    expected.Convert[1].CardSN = "0011223344    ";
    EXPECT_EQ(cfg, expected);
    EXPECT_TRUE(autoRead);

    // A hand-edited file with the readable sequence lines only, keys in any case, is complete;
    // FileVersion, ConvertCount and AutoRead set nothing on a reader and are not asked for.
    QByteArray text = workedExample();
    for (const char* line : {"PrefixHex=\r\n", "PostfixHex=0D\r\n", "OnRemoveHex=\r\n",
                             "FileVersion=1.1\r\n", "ConvertCount=2\r\n", "AutoRead=1\r\n"})
        text.replace(line, "");
    text.replace("Language=", "lAnGuAgE=");
    ASSERT_TRUE(OpenCompleteInfoFile(write(text), cfg, autoRead, &error)) << error.toStdString();
    EXPECT_EQ(cfg.Language, 255);
}

// A file saved by a Linux editor or kept in git has LF line ends throughout: it reads as the
// CR LF file it came from.
TEST_F(CompleteFileTest, LineFeedFilesAreRead) {
    QByteArray text = workedExample();
    text.replace("\r\n", "\n");
    ReaderConfig cfg;
    bool autoRead = false;
    QString error;
    ASSERT_TRUE(OpenCompleteInfoFile(write(text), cfg, autoRead, &error)) << error.toStdString();
    ReaderConfig fromCrLf;
    ASSERT_TRUE(OpenCompleteInfoFile(write(workedExample()), fromCrLf, autoRead, &error));
    EXPECT_EQ(cfg, fromCrLf);
    EXPECT_TRUE(autoRead);
}

// sed on a CR LF file drops the CR of each line it rewrites; the last line edited has nothing
// after its LF, so it still reads. (An edited line with more after it is refused: see the
// table of refused files below.)
TEST_F(CompleteFileTest, ALastLineThatLostItsCarriageReturnStillReads) {
    QByteArray text = workedExample();
    text.replace("IDWithoutLeadingZeros=0\r\n", "IDWithoutLeadingZeros=1\n");
    ReaderConfig cfg;
    bool autoRead = false;
    ASSERT_TRUE(OpenCompleteInfoFile(write(text), cfg, autoRead));
    EXPECT_TRUE(cfg.IDWithoutLeadingZeros);
}

// The size limit is checked before a byte is read whole (an oversized file is in the table of
// refused files below); exactly at the limit is still a file.
TEST_F(CompleteFileTest, AFileAtTheSizeLimitIsRead) {
    QByteArray atLimit = workedExample();
    atLimit.append(QByteArray(kMaxInfoFileSize - atLimit.size(), ';'));
    ReaderConfig cfg;
    bool autoRead = false;
    EXPECT_TRUE(OpenInfoFile(write(atLimit), cfg, autoRead));
    EXPECT_EQ(cfg.BaudRate, 9600);
}

// Files bound for a reader that are refused whole, each naming why, before any reader is asked:
// every case tkl482ctl and the window may meet. Where each is refused tells which readers of a
// file refuse it as well: the reading rules refuse it for every Open, the rule that a file for a
// reader holds every setting only for a complete file, the check of its values only on the way
// to a reader.
enum class RefusedBy { Reading, Completeness, Values };

struct RefusedCase {
    const char* name;
    QByteArray (*text)(); // the file, made from the worked example
    RefusedBy by;
    QList<QByteArray> messages; // the first opens the reason, the others are part of it
    const char* path = nullptr; // a given file instead of the text
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFileTest : public CompleteFileTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, IsRefusedWholeNamingWhy) {
    const RefusedCase& c = GetParam();
    const QString path = c.path ? QString::fromLatin1(c.path) : write(c.text());
    const QByteArray name = path.toLocal8Bit();

    ReaderConfig cfg = WorkedExampleConfig();
    bool autoRead = false;
    const QList<QByteArray> problems = LoadSettingsForReader(path, cfg, autoRead);
    ASSERT_FALSE(problems.isEmpty());
    const QByteArray all = problems.join('\n');
    for (const QByteArray& message : c.messages)
        EXPECT_TRUE(all.contains(message)) << all.constData();
    EXPECT_TRUE(problems.last().endsWith("; nothing written")) << all.constData();
    EXPECT_EQ(cfg, WorkedExampleConfig());
    EXPECT_FALSE(autoRead);

    // Nothing of a refused file is taken, by any reader that refuses it.
    ReaderConfig complete = FactoryConfig();
    QString error;
    const bool completeRead = OpenCompleteInfoFile(path, complete, autoRead, &error);
    EXPECT_EQ(completeRead, c.by == RefusedBy::Values) << error.toStdString();
    if (!completeRead) {
        EXPECT_EQ(complete, FactoryConfig());
        EXPECT_FALSE(autoRead);
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.messages.first())))
            << error.toStdString();
        EXPECT_EQ(problems, QList<QByteArray>{"cannot read " + name + ": " + error.toLocal8Bit() +
                                              "; nothing written"});
    } else {
        for (qsizetype i = 0; i + 1 < problems.size(); ++i)
            EXPECT_TRUE(problems[i].startsWith(name + ": ")) << problems[i].constData();
        EXPECT_TRUE(problems.last().startsWith("refusing " + name + ": "))
            << problems.last().constData();
    }
    ReaderConfig opened = FactoryConfig();
    const bool read = OpenInfoFile(path, opened, autoRead);
    EXPECT_EQ(read, c.by != RefusedBy::Reading);
    if (!read) {
        EXPECT_EQ(opened, FactoryConfig());
    }
}

QByteArray workedExampleText() {
    return ConfigFixtures::ReadAll(kDataDir + "/worked_example.txt");
}

// The worked example with a part of it replaced.
QByteArray changed(const QByteArray& from, const QByteArray& to) {
    QByteArray text = workedExampleText();
    if (!text.contains(from))
        return "the worked example has no " + from;
    return text.replace(from, to);
}

const QByteArray kFirstEntry = "Convert(1)=+[1K ],1A2B3C4D      ,Door 1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFileTest,
    testing::Values(
        // No settings to be found.
        RefusedCase{
            "empty", [] { return QByteArray(); }, RefusedBy::Reading, {"no [General] section"}},
        RefusedCase{
            "nullDevice", nullptr, RefusedBy::Reading, {"no [General] section"}, "/dev/null"},
        RefusedCase{"binary",
                    [] { return QByteArray::fromHex("00FF13370D0A5B47656E"); },
                    RefusedBy::Reading,
                    {"no [General] section"}},
        RefusedCase{"largeBinary",
                    [] {
                        QByteArray binary(100 * 1024, '\0');
                        for (qsizetype i = 0; i < binary.size(); ++i)
                            binary[i] = static_cast<char>((i * 7919 + 13) % 251);
                        return binary;
                    },
                    RefusedBy::Reading,
                    {"no [General] section"}},
        RefusedCase{"otherSection",
                    [] { return changed("[General]", "[Other]"); },
                    RefusedBy::Reading,
                    {"no [General] section"}},
        RefusedCase{"noLineEnds",
                    [] { return changed("\r\n", " ").append(QByteArray(900 * 1024, 'x')); },
                    RefusedBy::Reading,
                    {"no settings in its [General] section"}},
        RefusedCase{"oversized",
                    [] { return workedExampleText().append(QByteArray(kMaxInfoFileSize, ';')); },
                    RefusedBy::Reading,
                    {"larger than 1024 KiB"}},
        // An edited line that lost its CR would be joined to the next one and misread (True as
        // False, a lost table entry, a setting inside an entry's output).
        RefusedCase{"lostCarriageReturnOfATruthValue",
                    [] { return changed("UseRightKeypad=False\r\n", "UseRightKeypad=True\n"); },
                    RefusedBy::Reading,
                    {"line 37 (UseRightKeypad=True) ends in LF alone"}},
        RefusedCase{"lostCarriageReturnOfTheCount",
                    [] { return changed("ConvertCount=2\r\n", "ConvertCount=3\n"); },
                    RefusedBy::Reading,
                    {"line 38 (ConvertCount=3) ends in LF alone"}},
        RefusedCase{"lostCarriageReturnOfAnEntry",
                    [] {
                        return changed("Convert(2)=-[EM ],0011223344    ,Guest\r\n",
                                       "Convert(2)=-[EM ],0011223344    ,Guest\n");
                    },
                    RefusedBy::Reading,
                    {"line 40 (Convert(2)=-[EM ],0011223344    ,Guest) ends in LF alone"}},
        // Settings missing: nothing is made up for them.
        RefusedCase{"speedOnly",
                    [] { return QByteArray("[General]\r\nBaudrate=9600\r\n"); },
                    RefusedBy::Completeness,
                    {"settings missing: Language, CardIDNumericSystem", "IDWithoutLeadingZeros"}},
        RefusedCase{"noDelimiter",
                    [] { return changed("Delimiter=255\r\n", ""); },
                    RefusedBy::Completeness,
                    {"settings missing: Delimiter"}},
        RefusedCase{"noLastFilter",
                    [] { return changed("Filter_Length(10)=14\r\n", ""); },
                    RefusedBy::Completeness,
                    {"settings missing: Filter_Length(10)"}},
        // Values the reader cannot take, each named, then counted.
        RefusedCase{
            "languageTooLarge",
            [] { return changed("Language=255", "Language=300"); },
            RefusedBy::Values,
            {"Language=300 does not fit in one byte (0-255)", "1 value the reader cannot take"}},
        RefusedCase{"everyProblemAtOnce",
                    [] {
                        return changed("Language=255", "Language=300")
                            .replace("Delimiter=255", "Delimiter=-1");
                    },
                    RefusedBy::Values,
                    {"Language=300", "Delimiter=-1", "2 values the reader cannot take"}},
        RefusedCase{"negativeLength",
                    [] {
                        return changed("Filter_Start(1)=1\r\nFilter_Length(1)=8\r\n",
                                       "Filter_Start(1)=3\r\nFilter_Length(1)=-2\r\n");
                    },
                    RefusedBy::Values,
                    {"Filter_Start(1)=3, Filter_Length(1)=-2 leaves a negative length"}},
        RefusedCase{
            "nonHexSN",
            [] { return changed(kFirstEntry, "Convert(1)=+[1K ],1A2B3C4X      ,Door\r\n"); },
            RefusedBy::Values,
            {"Convert(1): card S/N \"1A2B3C4X\" holds characters other than hex digits"}},
        RefusedCase{
            "longSNForItsType",
            [] { return changed(kFirstEntry, "Convert(1)=+[1K ],0011223344    ,Door\r\n"); },
            RefusedBy::Values,
            {"Convert(1): card S/N 0011223344 is longer than the 8 hex digits of its card type"}},
        RefusedCase{
            "longSN",
            [] { return changed(kFirstEntry, "Convert(1)=+[DSF],001122334455667788,Door\r\n"); },
            RefusedBy::Values,
            {"Convert(1): card S/N 001122334455667788 is longer than 14 hex digits"}}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

struct ValueCase {
    const char* name;
    std::function<void(ReaderConfig&)> change;
    QList<QByteArray> problems; // each a part of one line, in order
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueCheckTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueCheckTest, NamesEveryProblem) {
    ReaderConfig cfg = WorkedExampleConfig();
    GetParam().change(cfg);
    const QList<QByteArray> problems = ReaderConfigProblems(cfg);
    ASSERT_EQ(problems.size(), GetParam().problems.size()) << problems.join('\n').toStdString();
    for (qsizetype i = 0; i < problems.size(); ++i)
        EXPECT_TRUE(problems[i].contains(GetParam().problems[i])) << problems[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueCheckTest,
    testing::Values(
        ValueCase{"fits", [](ReaderConfig&) {}, {}},
        ValueCase{"everyCodeAtItsEnds",
                  [](ReaderConfig& c) {
                      c.Language = 0;
                      c.Delimiter = 255;
                      c.Prefix = QByteArray(16, 'x');
                      c.Convert[2] = {3, "00112233445566", QByteArray(16, 'y')};
                  },
                  {}},
        ValueCase{"languageTooLarge",
                  [](ReaderConfig& c) { c.Language = 300; },
                  {"Language=300 does not fit in one byte"}},
        ValueCase{"everyCodeNegative",
                  [](ReaderConfig& c) {
                      c.CardIDNumericSystem = -1;
                      c.CardIDNumericSequence = -2;
                      c.EMCardIDNumericSequence = 256;
                      c.Delimiter = -3;
                  },
                  {"CardIDNumericSystem=-1", "CardIDNumericSequence=-2",
                   "EMCardIDNumericSequence=256", "Delimiter=-3"}},
        ValueCase{"unknownSpeed",
                  [](ReaderConfig& c) { c.BaudRate = 115200; },
                  {"Baudrate=115200 is no speed of the reader"}},
        ValueCase{"negativeLengthAfterTheClamp",
                  [](ReaderConfig& c) {
                      c.Filter[0] = {3, -2};
                  },
                  {"Filter_Start(1)=3, Filter_Length(1)=-2 leaves a negative length"}},
        ValueCase{"negativeLengthTheClampRepairs",
                  [](ReaderConfig& c) {
                      c.Filter[0] = {3, -5};
                  },
                  {}},
        ValueCase{"nonHexSN",
                  [](ReaderConfig& c) { c.Convert[0].CardSN = "1A2G"; },
                  {"Convert(1): card S/N \"1A2G\" holds characters other than hex digits"}},
        ValueCase{"longSN",
                  [](ReaderConfig& c) { c.Convert[1].CardSN = "001122334455667788"; },
                  {"Convert(2): card S/N 001122334455667788 is longer than 14 hex digits"}},
        ValueCase{"fillerBlanksAreNoPartOfTheSN",
                  [](ReaderConfig& c) { c.Convert[0].CardSN = "1A2B3C4D      "; },
                  {}},
        ValueCase{"textsTooLongOrCut",
                  [](ReaderConfig& c) {
                      c.Prefix = QByteArray(17, 'x');
                      c.OnRemove = QByteArray("A\xFF"
                                              "B");
                      c.Convert[0].Output = QByteArray("A\0B", 3);
                  },
                  {"Prefix is 17 bytes long", "OnRemove holds the byte 00 or FF",
                   "Convert(1) output holds the byte 00 or FF"}},
        ValueCase{"emptyEntriesAreNotLookedAt",
                  [](ReaderConfig& c) {
                      c.Convert[5] = {255, "XYZ", QByteArray(40, 'z')};
                  },
                  {}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// A file written to a reader and read back shows no difference, though the reader gives back
// S/Ns at their card's length, clamped filters and a speed by its register code.
TEST(ReaderConfigDiff, AFileAsTheReaderKeepsItIsEqual) {
    ReaderConfig file = WorkedExampleConfig();
    file.Convert[0].CardSN = "1a2b      ";   // short, lower case, blank-filled
    file.Convert[2] = {0x2F, "ABCDEF", "x"}; // no known card: its S/N is not stored
    file.Filter[2] = {20, 3};                // start beyond the end: from digit 1
    ReaderConfig reader = WorkedExampleConfig();
    reader.Convert[0].CardSN = "1A2B0000";
    reader.Convert[2] = {240, {}, "x"};
    reader.Filter[2] = {1, 3};
    EXPECT_EQ(DiffReaderConfigs(reader, file), QList<SettingDifference>{});
}

TEST(ReaderConfigDiff, EveryDifferenceByName) {
    const ReaderConfig file = WorkedExampleConfig();
    ReaderConfig reader = file;
    reader.Language = 2;
    reader.Filter[9].Length = 3;
    reader.Postfix = "\r\n";
    reader.Convert[1].Type = 5; // enabled on the reader, disabled in the file
    reader.Convert[3] = {1, "01020304", "New"};
    reader.IDWithoutLeadingZeros = true;
    const QList<SettingDifference> expected = {
        {"Language", "2", "255"},
        {"Filter_Length(10)", "3", "14"},
        {"Postfix", "\r\n", "\r"},
        {"Convert(2)", "+[EM ],0011223344,Guest", "-[EM ],0011223344,Guest"},
        {"Convert(4)", "+[1K ],01020304,New", "(empty)"},
        {"IDWithoutLeadingZeros", "True", "False"},
    };
    EXPECT_EQ(DiffReaderConfigs(reader, file), expected);
}

} // namespace
