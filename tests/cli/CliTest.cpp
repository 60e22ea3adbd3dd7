// tkl482ctl as a script would use it, against the virtual reader.
#include "SimProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {
struct CtlResult {
    int exitCode = -1;
    QByteArray out, err;
};

class CliTest : public ::testing::Test {
protected:
    // Runs the program with COM ports mapped as given and a private per-user store.
    CtlResult ctl(const QStringList& args, const QString& ports) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("TKL482_PORTS", ports);
        env.insert("XDG_CONFIG_HOME", m_home.path());
        env.insert("HOME", m_home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_home.path());
        p.start(TKL482CTL_PROGRAM, args);
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QString file(const QString& name) const { return m_home.filePath(name); }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
};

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
    EXPECT_EQ(r.err, "tkl482ctl: not found TKL-482\n");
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

TEST_F(CliTest, AValueThatDoesNotFitIsRefusedByName) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    text.replace("Language=255", "Language=300");
    QFile f(file("bad.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_TRUE(sim.resetLog());
    const CtlResult r = ctl({"write", file("bad.txt"), "--port", "COM1"}, "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Language - 300 refused")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Step 5.00 - SetLanguage NG\n"));
    EXPECT_TRUE(r.err.contains("Write NG"));
    EXPECT_FALSE(sim.writes().contains(210));
}

TEST_F(CliTest, ANegativeFilterLengthIsRefusedAndNotWritten) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
    ASSERT_TRUE(text.contains("Filter_Start(1)=1\r\nFilter_Length(1)=8\r\n"));
    text.replace("Filter_Start(1)=1\r\nFilter_Length(1)=8\r\n",
                 "Filter_Start(1)=3\r\nFilter_Length(1)=-2\r\n");
    QFile f(file("neg.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_TRUE(sim.resetLog());
    const CtlResult r = ctl({"write", file("neg.txt"), "--port", "COM1"}, "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Filter_Length(1) - -2 refused")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Step 13.00 - SetCardFilter NG\n"));
    EXPECT_TRUE(r.err.contains("Write NG"));
    EXPECT_FALSE(sim.writes().contains(224));
    EXPECT_FALSE(sim.writes().contains(225));
    EXPECT_EQ(sim.ok("get 224 2"), QString("FFFF"));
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
        {{"scan", "--port"}, "--port needs a port such as COM3"},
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
} // namespace
