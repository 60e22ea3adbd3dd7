// A port opened for commands starts clean: what an earlier holder left owed (a reply that came
// after it had gone) is never taken for the answer to this holder's first command.
#include "LinkFixture.h"
#include "ScanMemory.h"

#include <termios.h>

namespace {

const QByteArray kPoll("\x02"
                       "D\r");
const QByteArray kLateWriteReply("\x02"
                                 "A\r");

class StartCleanTest : public ::testing::Test {
protected:
    StartCleanTest() {
        forgetLastReader();
        // The reader answers its polling a moment after it, as a real one does.
        m_reader.respond = [this](const QByteArray& frame) {
            if (frame == kPoll)
                m_reader.writeLater(kAnswerMs, "\x02"
                                               "A,TKL-482,00\r");
            return QByteArray();
        };
        QObject::connect(&m_link, &ucCOMM::OnScan,
                         [this](const QByteArray& m) { m_messages.push_back(m); });
    }
    ~StartCleanTest() override { forgetLastReader(); }

    // The terminal is held open (as a reader's port is while nobody uses it) and raw, so that
    // what the reader sends waits in it as it was sent.
    void holdTheLineOpen() {
        m_reader.unreadByProgram();
        termios raw{};
        ASSERT_EQ(::tcgetattr(m_reader.masterFd(), &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(m_reader.masterFd(), TCSANOW, &raw), 0);
    }

    static constexpr int kAnswerMs = 80;
    PtyPeer m_reader;
    ScopedPorts m_map{"COM1=" + m_reader.slavePath()};
    ucCOMM m_link;
    std::vector<QByteArray> m_messages;
};

// The reply waited in the port since before it was opened.
TEST_F(StartCleanTest, AReplyWaitingInThePortIsNoAnswer) {
    holdTheLineOpen();
    m_reader.write(kLateWriteReply);
    while (m_reader.unreadByProgram() < kLateWriteReply.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(m_link.AutoScan("TKL*482*", true, "19200"));
    EXPECT_EQ(m_messages, (std::vector<QByteArray>{"Scan COM1, BaudRate=19200", "Found a reader"}));
    EXPECT_EQ(m_link.AutoScanReceive(), "TKL-482,00");
}

// The reply comes just after the port opened, before the reader's answer to the polling.
TEST_F(StartCleanTest, AReplyComingAsThePortOpensIsNoAnswer) {
    holdTheLineOpen();
    m_reader.writeLater(20, kLateWriteReply);
    ASSERT_TRUE(m_link.AutoScan("TKL*482*", true, "19200"));
    EXPECT_EQ(m_messages, (std::vector<QByteArray>{"Scan COM1, BaudRate=19200", "Found a reader"}));
}

// Opened by hand, the link starts clean the same way, and the first command gets its own answer.
TEST_F(StartCleanTest, TheFirstCommandGetsItsOwnAnswer) {
    holdTheLineOpen();
    m_reader.write(kLateWriteReply);
    m_link.setMSCommMode(false);
    m_link.setCommPort(1);
    m_link.setBaudRate(19200);
    m_link.setPortOpen(true);
    ASSERT_TRUE(m_link.PortOpen());
    m_reader.writeLater(20, kLateWriteReply);
    EXPECT_TRUE(m_link.StartClean());
    EXPECT_EQ(m_link.Polling(0, true), "TKL-482,00");
    m_link.setPortOpen(false);
    EXPECT_FALSE(m_link.StartClean());
}

} // namespace
