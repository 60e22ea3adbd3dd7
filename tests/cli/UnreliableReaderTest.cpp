// tkl482ctl against a reader that answers late or keeps a worn cell: a read fails or gives
// exactly what the reader holds; a write it did not keep ends NG naming the register.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using tkl482::test::SimProcess;

namespace {
using CtlRun = tkl482::test::CtlResult;

class UnreliableReaderTest : public ::testing::Test, public tkl482::test::CtlHome {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.start()) << m_sim.errorText().toStdString();
        // Texts that end where a shifted read would show it.
        ASSERT_TRUE(m_sim.ok("set 160 4142434400"));
        ASSERT_TRUE(m_sim.ok("set 256 4775657374FF"));
        ASSERT_TRUE(m_sim.ok("set 0 011A2B3C4D000000"));
    }
    CtlRun ctl(const QStringList& args) const {
        return CtlHome::ctl(args + QStringList{"--port", "COM1", "--baud", "19200"},
                            "COM1=" + m_sim.linkPath());
    }
    QByteArray readFile(const QString& name) const { return contents(file(name)); }
    // Nothing of one run reaches the next: the reader drops the replies it still owes, and what
    // it has sent already waits no longer on the line.
    void settle() {
        ASSERT_TRUE(m_sim.ok("power-cycle"));
        const int fd =
            ::open(QFile::encodeName(m_sim.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }

    SimProcess m_sim;
};

TEST_F(UnreliableReaderTest, ALateReplyNeverShiftsAValue) {
    CtlRun r = ctl({"read", "--full", "-q", "-o", file("truth.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray truth = readFile("truth.txt");
    ASSERT_TRUE(truth.contains("[1K ]") && truth.contains("Guest")) << truth.constData();

    // Each row says how it must end: exact when a retry still gets the late reply (the owed
    // reply is then discarded, not taken for the next register's), NG when the reply comes after
    // every retry or the reader is always slower than the reply window.
    struct Case {
        const char* on;
        const char* off;
        bool full;
        bool exact;
    };
    const Case cases[] = {
        {"slow-reply 1100 20", "slow-reply off", true, true},
        {"slow-reply 1500 20", "slow-reply off", true, true},
        {"slow-reply 2500 20", "slow-reply off", true, false},
        {"slow-reply 1100 3", "slow-reply off", false, true},
        {"busy-ms 1000", "busy-ms 0", true, false},
        {"busy-ms 1500", "busy-ms 0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_TRUE(m_sim.ok(c.on));
        QFile::remove(file("read.txt"));
        QStringList args{"read", "-q", "-o", file("read.txt")};
        if (c.full)
            args << "--full";
        r = ctl(args);
        ASSERT_TRUE(m_sim.ok(c.off));
        settle();
        if (c.exact) {
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_EQ(readFile("read.txt"), truth);
        } else {
            // Nothing is given as the reader's settings.
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_FALSE(QFile::exists(file("read.txt")));
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        }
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
// With dumps that never agree the read-back asks register by register, and still finds the
// worn cell: no dump is no excuse for a claim.
TEST_F(UnreliableReaderTest, AWornCellIsFoundRegisterByRegisterWhenTheDumpsDisagree) {
    ASSERT_TRUE(m_sim.ok("stuck-byte 0 01"));
    ASSERT_TRUE(m_sim.ok("dump-differ on"));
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
        EXPECT_FALSE(r.err.contains("ReadBack OK")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Write Default Info OK")) << r.err.constData();
    }
}
} // namespace
