// Files bound for a reader without a window: complete or refused, values that fit or refused,
// and the comparison of a reader with a file.
#include "ConfigFixtures.h"
#include "ReaderConfigCheck.h"
#include "ReaderConfigDiff.h"
#include "SettingsFile.h"
#include "StringTableLine.h"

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

struct IncompleteCase {
    const char* name;
    QByteArray text;
    const char* error; // part of the message
};

// No gap is filled: the record stays as it was and the message names what is missing.
TEST_F(CompleteFileTest, IncompleteFilesAreRefusedByName) {
    QByteArray noDelimiter = workedExample();
    noDelimiter.replace("Delimiter=255\r\n", "");
    QByteArray noFilter = workedExample();
    noFilter.replace("Filter_Length(10)=14\r\n", "");
    QByteArray otherSection = workedExample();
    otherSection.replace("[General]", "[Other]");
    const IncompleteCase cases[] = {
        {"empty", "", "no [General] section"},
        {"binary", QByteArray::fromHex("00FF13370D0A5B47656E"), "no [General] section"},
        {"otherSection", otherSection, "no [General] section"},
        {"speedOnly", "[General]\r\nBaudrate=9600\r\n",
         "settings missing: Language, CardIDNumericSystem"},
        {"noDelimiter", noDelimiter, "settings missing: Delimiter"},
        {"noLastFilter", noFilter, "settings missing: Filter_Length(10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderConfig cfg = WorkedExampleConfig();
        bool autoRead = false;
        QString error;
        EXPECT_FALSE(OpenCompleteInfoFile(write(c.text), cfg, autoRead, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        EXPECT_EQ(cfg, WorkedExampleConfig());
        EXPECT_FALSE(autoRead);
    }
    // The speed-only file names every missing setting, the last one too.
    ReaderConfig cfg;
    bool autoRead = false;
    QString error;
    EXPECT_FALSE(
        OpenCompleteInfoFile(write("[General]\r\nBaudrate=9600\r\n"), cfg, autoRead, &error));
    EXPECT_TRUE(error.endsWith(QLatin1String("IDWithoutLeadingZeros"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("Baudrate")));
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

// sed on a CR LF file drops the CR of each line it rewrites. Joined to the next line, the edit
// would be misread (True as False, a lost table entry, a setting inside an entry's output):
// the file is refused by the edited line instead.
TEST_F(CompleteFileTest, LinesThatLostTheirCarriageReturnAreRefused) {
    const struct {
        const char* name;
        QByteArray from, to; // a whole line of the worked example and its edit without CR
        const char* error;
    } cases[] = {
        {"truth", "UseRightKeypad=False\r\n", "UseRightKeypad=True\n",
         "line 37 (UseRightKeypad=True) ends in LF alone"},
        {"count", "ConvertCount=2\r\n", "ConvertCount=3\n",
         "line 38 (ConvertCount=3) ends in LF alone"},
        {"entry", "Convert(2)=-[EM ],0011223344    ,Guest\r\n",
         "Convert(2)=-[EM ],0011223344    ,Guest\n",
         "line 40 (Convert(2)=-[EM ],0011223344    ,Guest) ends in LF alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = workedExample();
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        ReaderConfig cfg = FactoryConfig();
        bool autoRead = false;
        QString error;
        EXPECT_FALSE(OpenCompleteInfoFile(write(text), cfg, autoRead, &error));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
        EXPECT_EQ(cfg, FactoryConfig());
        EXPECT_FALSE(OpenInfoFile(write(text), cfg, autoRead));
        EXPECT_EQ(cfg, FactoryConfig());
    }
    // The last line edited has nothing after its LF: it still reads.
    QByteArray text = workedExample();
    text.replace("IDWithoutLeadingZeros=0\r\n", "IDWithoutLeadingZeros=1\n");
    ReaderConfig cfg;
    bool autoRead = false;
    ASSERT_TRUE(OpenCompleteInfoFile(write(text), cfg, autoRead));
    EXPECT_TRUE(cfg.IDWithoutLeadingZeros);
}

// Checked before a byte is read whole; the window's Open shares the limit.
TEST_F(CompleteFileTest, OversizedFilesAreRefused) {
    QByteArray big = workedExample();
    big.append(QByteArray(kMaxInfoFileSize, ';'));
    const QString path = write(big);
    for (const bool complete : {false, true}) {
        ReaderConfig cfg = FactoryConfig();
        bool autoRead = false;
        QString error;
        EXPECT_FALSE(complete ? OpenCompleteInfoFile(path, cfg, autoRead, &error)
                              : OpenInfoFile(path, cfg, autoRead, &error));
        EXPECT_TRUE(error.contains(QLatin1String("larger than 1024 KiB"))) << error.toStdString();
        EXPECT_EQ(cfg, FactoryConfig());
    }
    // Exactly at the limit is still a file.
    QByteArray atLimit = workedExample();
    atLimit.append(QByteArray(kMaxInfoFileSize - atLimit.size(), ';'));
    ReaderConfig cfg;
    bool autoRead = false;
    EXPECT_TRUE(OpenInfoFile(write(atLimit), cfg, autoRead));
    EXPECT_EQ(cfg.BaudRate, 9600);
}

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
