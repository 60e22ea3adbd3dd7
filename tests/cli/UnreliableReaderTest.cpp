// tkl482ctl against a reader that answers late or keeps a worn cell: a read fails or gives
// exactly what the reader holds; a write it did not keep ends NG naming the register.
#include "SimProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {
struct CtlRun {
    int exitCode = -1;
    QByteArray out, err;
};

class UnreliableReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.start()) << m_sim.errorText().toStdString();
        // Texts that end where a shifted read would show it.
        ASSERT_TRUE(m_sim.ok("set 160 4142434400"));
        ASSERT_TRUE(m_sim.ok("set 256 4775657374FF"));
        ASSERT_TRUE(m_sim.ok("set 0 011A2B3C4D000000"));
    }
    CtlRun ctl(const QStringList& args) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("TKL482_PORTS", "COM1=" + m_sim.linkPath());
        env.insert("XDG_CONFIG_HOME", m_home.path());
        env.insert("HOME", m_home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_home.path());
        p.start(TKL482CTL_PROGRAM, args + QStringList{"--port", "COM1", "--baud", "19200"});
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QByteArray readFile(const QString& name) const {
        QFile f(m_home.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    SimProcess m_sim;
    QTemporaryDir m_home;
};

TEST_F(UnreliableReaderTest, ALateReplyNeverShiftsAValue) {
    CtlRun r = ctl({"read", "--full", "-q", "-o", m_home.filePath("truth.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray truth = readFile("truth.txt");
    ASSERT_TRUE(truth.contains("[1K ]") && truth.contains("Guest")) << truth.constData();

    struct Case {
        const char* on;
        const char* off;
        bool full;
    };
    const Case cases[] = {
        {"slow-reply 1100 20", "slow-reply off", true},
        {"slow-reply 1500 20", "slow-reply off", true},
        {"slow-reply 2500 20", "slow-reply off", true},
        {"slow-reply 1100 3", "slow-reply off", false},
        {"busy-ms 1000", "busy-ms 0", true},
        {"busy-ms 1500", "busy-ms 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_TRUE(m_sim.ok(c.on));
        QFile::remove(m_home.filePath("read.txt"));
        QStringList args{"read", "-q", "-o", m_home.filePath("read.txt")};
        if (c.full)
            args << "--full";
        r = ctl(args);
        ASSERT_TRUE(m_sim.ok(c.off));
        if (r.exitCode == 0)
            EXPECT_EQ(readFile("read.txt"), truth);
        else
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    }
}

TEST_F(UnreliableReaderTest, AWriteTheReaderDidNotKeepEndsNgNamingTheRegister) {
    // The first string-table entry's type: the factory file empties the entry (FF).
    ASSERT_TRUE(m_sim.ok("stuck-byte 0 01"));
    for (const char* mode : {"", "--full"}) {
        SCOPED_TRACE(mode);
        QStringList args{"default"};
        if (*mode)
            args << mode;
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(" - ReadBack - Reg=0 holds 01, expected FF"))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains("ReadBack NG")) << r.err.constData();
    }
}
} // namespace
