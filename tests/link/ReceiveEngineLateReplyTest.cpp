// The receive engine's own guard against a late reply taken for another command's answer.
// The wait before each command lets every owed reply come (or be given up) first, so a command
// normally never waits while another's reply is owed; the probe makes one owed while the command
// waits, so that the engine alone must keep the late reply out of the answer.
#include "Frames.h"
#include "LinkFixture.h"

#include <utility>

using tkl482::test::framed;

class ReceiveEngineProbe {
public:
    // Counts a reply owed to command (sent without a reply checksum), as when its wait ran out.
    static void oweReplyTo(ucCOMM& link, const QByteArray& command) {
        const QByteArray waiting = std::exchange(link.m_command, "0" + command);
        link.noteMissedReply();
        link.m_command = waiting;
    }
    static qint32 owedReplies(const ucCOMM& link) { return link.m_owedReplies; }
    // Bytes straight onto the line, behind whatever the link has sent.
    static void sendRaw(ucCOMM& link, const QByteArray& bytes) { link.m_comm.Output(bytes); }
};

namespace {
struct Case {
    const char* name;
    std::vector<QByteArray> owedTo;   // commands whose replies are owed while V waits, oldest first
    std::vector<QByteArray> arrivals; // what the reader sends, one reply every 100 ms
    QByteArray answer;                // what V returns
    qint32 owedAfter;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class LateReplyGuardTest : public ScriptedLinkFixture,
                           public ::testing::WithParamInterface<Case> {};

TEST_P(LateReplyGuardTest, ALateReplyIsNeverTheAnswerToAnotherCommand) {
    const Case& c = GetParam();
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    QSignalSpy chars(&m_link, &ucCOMM::OnChar);
    const quint32 start = clock().now;
    // Once V is on the line the replies are owed, and then the reader's replies come in turn.
    clock().at(start, [this, &c] {
        ASSERT_TRUE(waitFor([this] { return m_peer.received().endsWith('\r'); }));
        for (const auto& command : c.owedTo)
            ReceiveEngineProbe::oweReplyTo(m_link, command);
    });
    for (size_t i = 0; i < c.arrivals.size(); ++i)
        clock().at(start + 100 * static_cast<quint32>(i + 1),
                   [this, text = c.arrivals[i]] { deliver(framed(text)); });

    EXPECT_EQ(m_link.SendVexaCMD("V").toStdString(), c.answer.toStdString())
        << "a late reply was taken for the answer to V, or V's own answer was lost";
    EXPECT_FALSE(m_link.IsTimeout());
    EXPECT_EQ(ReceiveEngineProbe::owedReplies(m_link), c.owedAfter) << "owed replies after V";
    EXPECT_FALSE(m_link.OutOfStep());
    // A late reply is nobody's: not the reader's own line either.
    EXPECT_EQ(packets.count(), 0);
    EXPECT_EQ(chars.count(), 0);
}

const QByteArray kVersion = "AROM-T1253,V1.01R5";

INSTANTIATE_TEST_SUITE_P(
    Cases, LateReplyGuardTest,
    ::testing::Values(
        Case{"AnotherCommandsReplyIsDropped", {"R1"}, {"A12", kVersion}, kVersion, 0},
        // Among replies to more than one command none can be told for V's: all are dropped.
        Case{"RepliesOwedToSeveralCommandsAreAllDropped",
             {"R1", "V"},
             {"A12", "AROM-T1253,V1.01R4", kVersion},
             kVersion,
             0},
        // A retry of the same command takes its owed reply, which answers the same question,
        // and its own reply is owed instead.
        Case{"ARetryTakesTheReplyOwedToTheSameCommand", {"V"}, {kVersion}, kVersion, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A dump asked for while a reply is still owed would have that reply land in its image: when
// the wait for it ends without it (a cancel), no dump request goes out.
TEST_F(ScriptedLinkFixture, ADumpCancelledWhileAReplyIsOwedSendsNoRequest) {
    ReceiveEngineProbe::oweReplyTo(m_link, "R1");
    m_link.Cancel = true;
    QByteArray image(512, '\0');
    EXPECT_FALSE(m_link.Dump(image));
    // The marker goes out behind anything the dump sent: it must be all the reader got.
    ReceiveEngineProbe::sendRaw(m_link, "#");
    ASSERT_TRUE(waitFor([this] { return m_peer.received().endsWith('#'); }));
    EXPECT_EQ(m_peer.received().toStdString(), "#") << "a dump request went out";
}
} // namespace
