// tkl482ctl as a script would use it, against the virtual reader.
#include "CtlProcess.h"
#include "DroppedKeys.h"
#include "SimProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using tkl482::test::SimProcess;

namespace {
using tkl482::test::CtlHome;
using tkl482::test::CtlResult;

class CliTest : public ::testing::Test, public CtlHome {};

class ScanAtEverySpeed : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScanAtEverySpeed, FindsTheReader) {
    SimProcess sim({"--baud", QString::number(GetParam())});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    const CtlResult r = ctl({"scan"}, "COM3=" + sim.linkPath());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Port: COM3 (" + sim.linkPath().toLocal8Bit() + ")"));
    EXPECT_TRUE(r.out.contains("BaudRate: " + QByteArray::number(GetParam()) + "\n"));
    EXPECT_TRUE(r.out.contains("Product Name: TKL-482\n"));
    EXPECT_TRUE(r.out.contains("Firmware Serial Number: ROM-T1253\n"));
    EXPECT_TRUE(r.out.contains("Firmware Version: V1.01R5\n"));
    // Progress as the window's log shows it: time stamp, then the link's messages.
    EXPECT_TRUE(r.err.contains(" - Scan COM3, BaudRate=")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Found a reader"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScanAtEverySpeed,
                         ::testing::Values(2400, 4800, 9600, 14400, 19200));

TEST_F(CliTest, ScanWithoutAReaderFails) {
    SimProcess silent({"--silent"});
    const CtlResult r = ctl({"scan", "--quiet", "--json"}, "COM1=" + silent.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    // Each port and why no reader was there.
    EXPECT_EQ(r.err, "tkl482ctl: not found TKL-482\ntkl482ctl: COM1 (" +
                         silent.linkPath().toLocal8Bit() + "): opened, but nothing answered\n");
    EXPECT_TRUE(r.out.isEmpty());
}

// Each port and why no reader was there, in the map's order: one that cannot be opened, one
// where nothing answers, one where another device answers.
TEST_F(CliTest, ScanWithoutAReaderNamesEachPortAndWhy) {
    SimProcess silent({"--silent"});
    SimProcess other({"--product", "ABC-100,Barcode Scanner"});
    ASSERT_TRUE(silent.isRunning() && other.isRunning());
    const CtlResult r =
        ctl({"scan", "-q"}, "COM1=/nonexistent/tkl482-reader;COM2=" + silent.linkPath() +
                                ";COM3=" + other.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tkl482ctl: not found TKL-482\n"
                     "tkl482ctl: COM1: /nonexistent/tkl482-reader: no such device\n"
                     "tkl482ctl: COM2 (" +
                         silent.linkPath().toLocal8Bit() +
                         "): opened, but nothing answered\n"
                         "tkl482ctl: COM3: ABC-100 is not a TKL482\n");
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CliTest, ScanJson) {
    SimProcess sim({"--baud", "4800"});
    const CtlResult r = ctl({"scan", "--json", "-q"}, "COM2=" + sim.linkPath());
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_TRUE(r.out.startsWith("{") && r.out.contains("\"baud\":4800") &&
                r.out.contains("\"port\":\"COM2\""))
        << r.out.constData();
}

TEST_F(CliTest, DumpGivesTheVerifiedImage) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 0 00112233445566778899AABBCCDDEEFF"));
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r =
        ctl({"dump", "--port", "COM1", "--baud", "19200", "-o", file("image.bin")}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray image = contents(file("image.bin"));
    ASSERT_EQ(image.size(), 512);
    EXPECT_EQ(image.left(16), QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
    EXPECT_EQ(image.mid(16), QByteArray(496, '\xFF'));

    r = ctl({"dump", "-q"}, ports);
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 33); // 32 lines and the final newline
    EXPECT_EQ(lines[0], "0000: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
}

// -o /dev/stdout writes into the pipe the caller reads; a file that cannot be written
// replaces nothing and says why.
TEST_F(CliTest, OutputFileOnStandardOutputAndFailedSaves) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 0 A1B2"));
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", "19200", "-q"};

    CtlResult r = ctl(QStringList{"dump", "-o", "/dev/stdout"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(r.out.size(), 512);
    EXPECT_EQ(r.out.left(2), "\xA1\xB2");

    r = ctl(QStringList{"read", "-o", "/dev/stdout"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("[General]\r\n")) << r.out.constData();

    for (const char* command : {"dump", "read"}) {
        SCOPED_TRACE(command);
        const QString missing = file("gone/out.bin");
        r = ctl(QStringList{command, "-o", missing} + at, ports);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith("tkl482ctl: cannot write " + missing.toLocal8Bit() + ": "))
            << r.err.constData();
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST_F(CliTest, DumpFailsWhenTheReadsDisagree) {
    SimProcess sim({"--dump-differ", "1"});
    const CtlResult r = ctl({"dump", "--port", "COM1"}, "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("Dump EEPROM NG"));
}

class ReadWriteAtEverySpeed : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReadWriteAtEverySpeed, ReadAfterWriteGivesBackTheSameFile) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--baud", QString::number(GetParam()), "--eeprom", sim.dir() + "/e"}));
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", QString::number(GetParam()), "-q"};

    // A configuration from a file: the factory file with a few changes.
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    ASSERT_FALSE(text.isEmpty());
    text.replace("Language=255", "Language=2");
    text.replace("PrefixHex=", "PrefixHex=02413A");
    text.replace("ConvertCount=0\r\n", "ConvertCount=2\r\nConvert(1)=+[1K ],1A2B3C4D      ,Door 1"
                                       "\r\nConvert(2)=-[EM ],0011223344    ,Guest, late\r\n");
    text.replace("Baudrate=19200", "Baudrate=" + QByteArray::number(GetParam()));
    QFile f(file("wanted.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    CtlResult r = ctl(QStringList{"write", file("wanted.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl(QStringList{"read", "-o", file("a.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl(QStringList{"write", file("a.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl(QStringList{"read"} + at, ports);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, contents(file("a.txt")));
    EXPECT_TRUE(r.out.contains("Language=2\r\n"));
    EXPECT_TRUE(r.out.contains("Prefix=\x02"
                               "A:\r\n"));
    // A disabled entry comes back from the reader with its card type and serial number.
    EXPECT_TRUE(r.out.contains("Convert(2)=-[EM ],0011223344    ,Guest, late\r\n"))
        << r.out.constData();
}

INSTANTIATE_TEST_SUITE_P(Speeds, ReadWriteAtEverySpeed,
                         ::testing::Values(2400, 4800, 9600, 14400, 19200));

// Reading a reader into a file and writing that file back changes no byte of it, disabled
// string-table entries of every card type included.
TEST_F(CliTest, ReadThenWriteLeavesTheEepromAsItWas) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--eeprom", sim.dir() + "/e"}));
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", "19200", "-q"};
    // Settings as a write leaves them, then records a reader may hold: enabled and disabled
    // entries of every card type, with bytes behind each S/N as written (zero).
    const CtlResult d = ctl(QStringList{"default"} + at, ports);
    ASSERT_EQ(d.exitCode, 0) << d.err.constData();
    ASSERT_TRUE(sim.ok("set 0 F10A1B2C3D000000"
                       "0211223344000000"
                       "F301020304050607"
                       "F4A1A2A3A4A5A6A7"
                       "F500112233440000"
                       "0555667788990000"
                       "FF"));
    ASSERT_TRUE(sim.ok("set 256 446F6F7220314BFF"));
    ASSERT_TRUE(sim.ok("set 272 4775657374FF"));
    const std::string before = sim.ok("get 0 512").value_or(QString()).toStdString();
    ASSERT_EQ(before.size(), 1024u);

    CtlResult r = ctl(QStringList{"read", "-o", file("r.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray text = contents(file("r.txt"));
    EXPECT_TRUE(text.contains("Convert(1)=-[1K ],0A1B2C3D      ,Door 1K\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("Convert(5)=-[EM ],0011223344    ,\r\n")) << text.constData();
    ASSERT_TRUE(sim.resetLog());
    r = ctl(QStringList{"write", file("r.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_FALSE(sim.writes().isEmpty());
    EXPECT_EQ(sim.ok("get 0 512").value_or(QString()).toStdString(), before);
}

TEST_F(CliTest, DefaultWritesTheFactoryFile) {
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.ok("set 160 41424344FF"));
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl({"default"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Open TKL482 Default Info From File OK!\n"));
    EXPECT_TRUE(r.err.contains(" - Write Default Info OK\n"));
    // The factory file names 19200: stored now, in force at the reader's next power-up.
    EXPECT_EQ(sim.ok("get 209"), QString("FF"));
    EXPECT_EQ(sim.ok("get 160"), QString("FF"));
    r = ctl({"read", "-q", "--port", "COM1", "--baud", "9600"}, ports);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, contents(QDir(TKL482_BIN_DIR).filePath("Default.ini")));
}

// A table far longer than the reader's sixteen entries: read in bounded time, its first sixteen
// entries written, the rest left out.
TEST_F(CliTest, AFileWithTenThousandEntriesWritesTheFirstSixteen) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    ASSERT_TRUE(text.contains("ConvertCount=0\r\n"));
    QByteArray lines;
    for (int i = 1; i <= 10000; ++i)
        lines += "Convert(" + QByteArray::number(i) + ")=+[1K ]," +
                 QByteArray::number(i, 16).toUpper().rightJustified(8, '0') + "      ,Door\r\n";
    text.replace("ConvertCount=0\r\n", "ConvertCount=10000\r\n" + lines);
    const QString path = file("many.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl({"write", path, "--port", "COM1", "-q"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl({"read", "--port", "COM1", "-q"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Convert(16)=+[1K ],00000010")) << r.out.constData();
    EXPECT_FALSE(r.out.contains("Convert(17)=")) << r.out.constData();
}

// Files a roll-out script may meet by mistake: each is refused before the reader is even
// asked, with a message naming why, and the reader's EEPROM keeps every byte.
TEST_F(CliTest, HostileFilesAreRefusedAndTheReaderKeepsEveryByte) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 0 010A1B2C3D000000"));
    ASSERT_TRUE(sim.ok("set 160 41FF"));
    const QString before = sim.ok("get 0 512").value_or(QString());
    ASSERT_EQ(before.size(), 1024);
    const QByteArray factory = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    ASSERT_FALSE(factory.isEmpty());
    auto changed = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = factory;
        EXPECT_TRUE(text.contains(from)) << from.constData();
        return text.replace(from, to);
    };
    QByteArray oversized = factory;
    oversized.append(QByteArray(1024 * 1024, ';'));

    struct Case {
        const char* name;
        QByteArray text;
        QList<QByteArray> messages;
    };
    // One file for each rule that refuses one; the settings-file tests hold every case.
    const Case cases[] = {
        {"empty", "", {"no [General] section"}},
        {"missingKey", changed("Delimiter=255\r\n", ""), {"settings missing: Delimiter;"}},
        {"everyProblemAtOnce",
         changed("Language=255", "Language=300").replace("Delimiter=255", "Delimiter=-1"),
         {"Language=300", "Delimiter=-1", "2 values the reader cannot take"}},
        {"oversized", oversized, {"larger than 1024 KiB"}},
    };
    const QString ports = "COM1=" + sim.linkPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name) + ".txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        ASSERT_TRUE(sim.resetLog());
        const CtlResult r = ctl({"write", path, "--port", "COM1"}, ports);
        EXPECT_EQ(r.exitCode, 1);
        for (const QByteArray& message : c.messages)
            EXPECT_TRUE(r.err.contains(message)) << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing written\n")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Write OK"));
        // Not one frame reached the reader.
        EXPECT_EQ(sim.ok("counters"), QString("frames=0 writes=0 rejected=0 dumps=0 card-reads=0"));
        EXPECT_EQ(sim.ok("get 0 512"), before);
    }

    // /dev/null reads as an empty file.
    const CtlResult r = ctl({"write", "/dev/null", "--port", "COM1"}, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no [General] section")) << r.err.constData();
    EXPECT_EQ(sim.ok("get 0 512"), before);
}

// Files edited on Linux: LF line ends throughout read as the CR LF file they came from; a CR LF
// file whose edited line lost its CR (sed) and values that are no well-formed number or truth
// value are refused by write and diff alike, naming the line, before the reader is asked.
TEST_F(CliTest, LinuxEditedFilesAndMalformedValues) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", "19200"};
    const QByteArray factory = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    auto changed = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = factory;
        EXPECT_TRUE(text.contains(from)) << from.constData();
        return text.replace(from, to);
    };
    auto saved = [&](const char* name, const QByteArray& text) {
        const QString path = file(QString::fromLatin1(name) + ".txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };

    // LF line ends: written, and the reader then holds the file's settings.
    QByteArray lfText = changed("Language=255\r\n", "Language=2\r\n");
    lfText.replace("\r\n", "\n");
    const QString lfFile = saved("lf", lfText);
    CtlResult r = ctl(QStringList{"write", lfFile} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl(QStringList{"diff", lfFile} + at, ports);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    r = ctl(QStringList{"read", "-q"} + at, ports);
    EXPECT_TRUE(r.out.contains("\r\nLanguage=2\r\n")) << r.out.constData();

    // A range outside the ID is taken as the window's picker takes it.
    const QString rangeFile =
        saved("range", changed("Filter_Start(1)=1\r\nFilter_Length(1)=8\r\n",
                               "Filter_Start(1)=9\r\nFilter_Length(1)=4\r\n"));
    ASSERT_EQ(ctl(QStringList{"write", rangeFile} + at, ports).exitCode, 0);
    r = ctl(QStringList{"read", "-q"} + at, ports);
    EXPECT_TRUE(r.out.contains("\r\nFilter_Start(1)=8\r\nFilter_Length(1)=1\r\n"))
        << r.out.constData();
    EXPECT_EQ(ctl(QStringList{"diff", rangeFile} + at, ports).exitCode, 0);

    const QString before = sim.ok("get 0 512").value_or(QString());
    const struct {
        const char* name;
        QByteArray text;
        const char* message;
    } refused[] = {
        // One line for each rule; the settings-file tests hold every case.
        {"sedTruth", changed("UseRightKeypad=False\r\n", "UseRightKeypad=True\n"),
         "(UseRightKeypad=True) ends in LF alone"},
        {"lineFeedInNumber", changed("Language=255\r\n", "Language=ab\nc\r\n"),
         "Language=ab<LF>c is not a number"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QString path = saved(c.name, c.text);
        ASSERT_TRUE(sim.resetLog());
        // diff's own exit code for a file it cannot compare is 2.
        const struct {
            const char* command;
            int exitCode;
            const char* leftUndone;
        } commands[] = {{"write", 1, "nothing written\n"}, {"diff", 2, "nothing compared\n"}};
        for (const auto& command : commands) {
            r = ctl(QStringList{command.command, path} + at, ports);
            EXPECT_EQ(r.exitCode, command.exitCode);
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
            EXPECT_TRUE(r.err.contains(command.leftUndone)) << r.err.constData();
        }
        EXPECT_EQ(sim.ok("counters"), QString("frames=0 writes=0 rejected=0 dumps=0 card-reads=0"));
        EXPECT_EQ(sim.ok("get 0 512"), before);
    }
}

// The factory file is held to the same rule: an empty one writes nothing.
TEST_F(CliTest, DefaultRefusesAnEmptyFactoryFile) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString before = sim.ok("get 0 512").value_or(QString());
    // A copy of the program with an empty Default.ini beside it.
    const QString program = file("tkl482ctl");
    ASSERT_TRUE(QFile::copy(TKL482CTL_PROGRAM, program));
    QFile empty(file("Default.ini"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const CtlResult r = run(program, {"default", "--port", "COM1"}, "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    const QByteArray& err = r.err;
    EXPECT_TRUE(err.contains("no [General] section")) << err.constData();
    EXPECT_TRUE(err.contains("Open TKL482 Default Info From File NG!"));
    EXPECT_EQ(sim.ok("counters"), QString("frames=0 writes=0 rejected=0 dumps=0 card-reads=0"));
    EXPECT_EQ(sim.ok("get 0 512"), before);
}

// A factory file that lacks any one setting writes nothing and names exactly that setting.
TEST_F(CliTest, DefaultRefusesAFactoryFileMissingAnySetting) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString before = sim.ok("get 0 512").value_or(QString());
    ASSERT_EQ(before.size(), 1024);
    const QByteArray factory = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    ASSERT_FALSE(factory.isEmpty());
    const QString program = file("tkl482ctl");
    ASSERT_TRUE(QFile::copy(TKL482CTL_PROGRAM, program));
    for (const tkl482::test::DroppedKey& c : tkl482::test::droppedKeyFiles(factory)) {
        SCOPED_TRACE(c.label.toStdString());
        QFile f(file("Default.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        const CtlResult r = run(program, {"default", "--port", "COM1"}, "COM1=" + sim.linkPath());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("settings missing: " + c.named + ";")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("Open TKL482 Default Info From File NG!")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Write Default Info OK")) << r.err.constData();
    }
    EXPECT_EQ(sim.ok("counters"), QString("frames=0 writes=0 rejected=0 dumps=0 card-reads=0"));
    EXPECT_EQ(sim.ok("get 0 512"), before);
}

// A file's bytes never reach the terminal as they are: control bytes are named.
TEST_F(CliTest, ControlBytesInMessagesAreNamed) {
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    QByteArray entry = "ConvertCount=1\r\nConvert(1)=+[1K ],1A\x1b[2J";
    entry += '\0';
    entry += "Z\x81,Door\r\n";
    text.replace("ConvertCount=0\r\n", entry);
    QFile f(file("esc.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const CtlResult r = ctl({"write", file("esc.txt"), "--port", "COM1"}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("card S/N \"1A<ESC>[2J<NUL>Z<81>\" holds")) << r.err.constData();
    for (const char raw : {'\x1b', '\0', '\x81'})
        EXPECT_FALSE(r.err.contains(raw)) << int(raw);
}

// A stored output holding CR would become a line of the saved file: neither -o nor standard
// output gets any of it.
TEST_F(CliTest, ReadRefusesAnOutputWithALineBreak) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 0 010A1B2C3D000000"));
    ASSERT_TRUE(sim.ok("set 256 410D4C616E67756167653D39FF")); // "A\rLanguage=9"
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", "19200", "-q"};

    CtlResult r = ctl(QStringList{"read", "-o", file("r.txt")} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Convert(1) holds a line break")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(file("r.txt")));

    r = ctl(QStringList{"read"} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Convert(1) holds a line break")) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CliTest, UsageErrors) {
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"write"}, "write needs a settings file"},
        {{"scan", "extra"}, "unexpected argument extra"},
        {{"scan", "--port"}, "--port needs a port such as COM3 (COM1 to COM9999)"},
        {{"scan", "--port", "COM65537"}, "--port needs a port such as COM3 (COM1 to COM9999)"},
        {{"scan", "--port", "COM0"}, "--port needs a port such as COM3 (COM1 to COM9999)"},
        {{"diff"}, "diff needs a settings file"},
        {{"dump", "--all"}, "--all goes with scan, read, write, default and diff"},
        {{"read", "--all", "--port", "COM1"}, "--all works on every port; it takes no --port"},
        {{"scan", "--baud", "9600"}, "--baud needs --port"},
        {{"scan", "--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const CtlResult r = ctl(c.args, "");
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, QByteArray("tkl482ctl: ") + c.message + " (try --help)\n");
    }
    const CtlResult help = ctl({"--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tkl482ctl"));
}

TEST_F(CliTest, WriteOfAMissingFileTouchesNoReader) {
    const CtlResult r = ctl({"write", file("missing.txt"), "--port", "COM1"}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("tkl482ctl: cannot read "));
}
// A script sees one line on standard error and a failing exit status when there is no reader
// or no settings file, and nothing on standard output.
TEST_F(CliTest, NoReaderOrNoFileIsOneLine) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString good = file("good.txt");
    ASSERT_EQ(ctl({"read", "-q", "-o", good}, "COM1=" + sim.linkPath()).exitCode, 0);
    SimProcess silent({"--silent"});
    ASSERT_TRUE(silent.isRunning());
    const QString silentPort = "COM1=" + silent.linkPath();
    const QString missing = file("missing.txt");
    const QByteArray notFound = "tkl482ctl: not found TKL-482\n";
    const QByteArray noFile = "tkl482ctl: cannot read " + missing.toLocal8Bit() +
                              ": No such file or directory; nothing written\n";
    const QByteArray noFileToCompare = "tkl482ctl: cannot read " + missing.toLocal8Bit() +
                                       ": No such file or directory; nothing compared\n";
    struct Case {
        QStringList args;
        QString ports;
        QByteArray err; // empty: any single line
        int exitCode = 1;
    };
    const Case cases[] = {
        {{"scan"}, "", notFound},
        {{"read"}, "", notFound},
        {{"write", good}, "", notFound},
        {{"default"}, "", notFound},
        {{"dump"}, "", notFound},
        {{"card"}, "", notFound},
        {{"read"}, silentPort, notFound},
        {{"write", good}, silentPort, notFound},
        {{"read", "--port", "COM1"}, silentPort, {}},
        {{"write", missing}, silentPort, noFile},
        {{"diff", missing}, silentPort, noFileToCompare, 2},
    };
    for (const auto& c : cases) {
        const QString what = c.args.join(' ') + " on [" + c.ports + "]";
        SCOPED_TRACE(what.toStdString());
        const CtlResult r = ctl(c.args + QStringList{"-q"}, c.ports);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith("tkl482ctl: ") && r.err.count('\n') == 1 &&
                    r.err.endsWith('\n'))
            << r.err.constData();
        if (!c.err.isEmpty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
    // Nothing was written to the silent reader's EEPROM.
    EXPECT_EQ(silent.ok("get 210").value_or(QString()), QStringLiteral("FF"));
}

// -o onto a FIFO writes into it, as a reader at its other end expects; the FIFO stays a FIFO.
// "-o -" is standard output.
TEST_F(CliTest, OutputIntoAFifoAndOntoStandardOutput) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 0 C0FFEE"));
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "--baud", "19200", "-q"};
    const QString fifo = file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const char* command : {"dump", "read"}) {
        SCOPED_TRACE(command);
        QByteArray received;
        std::thread reader([&] {
            QFile f(fifo);
            if (f.open(QIODevice::ReadOnly))
                received = f.readAll();
        });
        const CtlResult r = ctl(QStringList{command, "-o", fifo} + at, ports);
        reader.join();
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        if (QByteArray(command) == "dump") {
            ASSERT_EQ(received.size(), 512);
            EXPECT_EQ(received.left(3), QByteArray::fromHex("C0FFEE"));
        } else {
            EXPECT_TRUE(received.startsWith("[General]\r\n")) << received.constData();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }

    CtlResult r = ctl(QStringList{"dump", "-o", "-"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.size(), 512);
    EXPECT_FALSE(QFile::exists(file("-")));
    r = ctl(QStringList{"read", "-o", "-"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("[General]\r\n"));
    EXPECT_FALSE(QFile::exists(file("-")));
}

// diff: 0 when the reader holds the file's settings, 1 with one line per setting when not.
TEST_F(CliTest, DiffComparesSettingBySetting) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    const QStringList at = {"--port", "COM1", "-q"};
    const QString factory = QDir(TKL482_BIN_DIR).filePath("Default.ini");
    ASSERT_EQ(ctl(QStringList{"default"} + at, ports).exitCode, 0);

    CtlResult r = ctl(QStringList{"diff", factory} + at, ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();

    // A short S/N is stored at its card's length: no difference once written.
    QByteArray text = contents(factory);
    text.replace("ConvertCount=0\r\n",
                 "ConvertCount=1\r\nConvert(1)=+[1K ],1A2B          ,Door\r\n");
    QFile f(file("door.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    r = ctl(QStringList{"diff", file("door.txt")} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Convert(1): reader \"(empty)\", file \"+[1K ],1A2B0000,Door\"\n");
    ASSERT_EQ(ctl(QStringList{"write", file("door.txt")} + at, ports).exitCode, 0);
    r = ctl(QStringList{"diff", file("door.txt")} + at, ports);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();

    ASSERT_TRUE(sim.ok("set 210 02"));
    ASSERT_TRUE(sim.ok("set 160 1B5B324AFF")); // ESC [ 2 J
    ASSERT_TRUE(sim.resetLog());
    r = ctl(QStringList{"diff", file("door.txt"), "--json"} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("\"equal\":false")) << r.out.constData();
    r = ctl(QStringList{"diff", file("door.txt")} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Language: reader 2 (Germany), file 255 (USA)\n"
                     "Prefix: reader \"<ESC>[2J\", file \"\"\n");
    EXPECT_TRUE(sim.writes().isEmpty()); // a diff writes nothing
}

// --all: every mapped port at once; a port whose reader is silent is NG and fails the run.
TEST_F(CliTest, AllReadersAtOnce) {
    SimProcess one;
    ASSERT_TRUE(one.start({"--eeprom", one.dir() + "/e"}));
    SimProcess two;
    ASSERT_TRUE(two.start({"--baud", "9600", "--rom-version", "V1.01R7"}));
    SimProcess silent;
    ASSERT_TRUE(silent.start({"--silent"}));
    const QString ports =
        "COM1=" + one.linkPath() + ";COM2=" + two.linkPath() + ";COM3=" + silent.linkPath();
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    text.replace("Language=255", "Language=3");
    QFile f(file("fleet.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    CtlResult r = ctl({"write", file("fleet.txt"), "--all", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "COM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\n"
                     "COM2\tTKL-482\tV1.01R7\tROM-T1253\tOK\n"
                     "COM3\t-\t-\t-\tNG\n");
    EXPECT_TRUE(r.err.contains(
        "tkl482ctl: COM3: the reader did not answer at any speed, 2400 to 19200 bit/s\n"))
        << r.err.constData();
    EXPECT_EQ(one.ok("get 210"), QString("03"));
    EXPECT_EQ(two.ok("get 210"), QString("03"));

    QTemporaryDir out;
    r = ctl({"read", "--all", "-o", out.path(), "-q"},
            "COM1=" + one.linkPath() + ";COM2=" + two.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out,
              "COM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\nCOM2\tTKL-482\tV1.01R7\tROM-T1253\tOK\n");
    for (const char* name : {"COM1.txt", "COM2.txt"})
        EXPECT_TRUE(contents(QDir(out.path()).filePath(name)).contains("Language=3\r\n")) << name;

    r = ctl({"default", "--all", "-q"}, "COM2=" + two.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(two.ok("get 210"), QString("FF"));

    r = ctl({"read", "--all"}, ports);
    EXPECT_EQ(r.exitCode, 2); // no folder for the files
}

// A named port skips AutoScan: a reader that does not answer there (silent, or another speed)
// fails the scan instead of giving an empty identity.
TEST_F(CliTest, ScanOnANamedPortNeedsAnAnswer) {
    SimProcess silent({"--silent"});
    ASSERT_TRUE(silent.isRunning());
    CtlResult r = ctl({"scan", "--port", "COM1", "-q"}, "COM1=" + silent.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("did not answer")) << r.err.constData();

    SimProcess slow({"--baud", "2400"});
    r = ctl({"scan", "--port", "COM1", "--baud", "19200", "-q"}, "COM1=" + slow.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("did not answer")) << r.err.constData();

    // A product answer of one field is no identity, for scan as for read.
    SimProcess oneField({"--product", "TKL-482"});
    r = ctl({"scan", "--port", "COM1", "-q"}, "COM1=" + oneField.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    r = ctl({"read", "--port", "COM1", "-q"}, "COM1=" + oneField.linkPath());
    EXPECT_EQ(r.exitCode, 1);
}

// The polling answer AutoScan found counts as the first of two that must agree (the line was
// shown to be in step); the version is asked until two in a row agree.
TEST_F(CliTest, ScanConfirmsTheIdentityAfresh) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const CtlResult r = ctl({"scan", "-q"}, "COM1=" + sim.linkPath());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Product Name: TKL-482\n"));
    // First candidate: the remembered port 1 at 19200; D there, D once more, V twice.
    EXPECT_TRUE(sim.ok("counters").value_or(QString()).startsWith("frames=4 "))
        << sim.ok("counters").value_or(QString()).toStdString();
}

TEST_F(CliTest, APortThatCannotBeOpenedSaysWhy) {
    const CtlResult missing = ctl({"scan", "--port", "COM4"}, "COM4=" + file("no-such-device"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "tkl482ctl: cannot open COM4: " + file("no-such-device").toLocal8Bit() +
                               ": no such device\n");
    const CtlResult unmapped = ctl({"scan", "--port", "COM5"}, "COM4=" + file("x"));
    EXPECT_EQ(unmapped.err, "tkl482ctl: cannot open COM5: no device is mapped to COM5\n");
}

} // namespace
