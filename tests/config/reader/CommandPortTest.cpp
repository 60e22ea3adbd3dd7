// Taking a port for the reader's commands.
#include "config/reader/CommandPort.h"

#include "Frames.h"
#include "LinkFixture.h"

namespace {

class CommandPortTest : public LinkFixture {};

TEST_F(CommandPortTest, OpensInPacketModeAtTheSpeedAndDropsWhatTheLineHeld) {
    m_link.setMSCommMode(true);
    m_peer.write("left over from before\r");
    QByteArray reason;
    ASSERT_TRUE(openCommandPort(m_link, 1, 9600, reason)) << reason.constData();
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_TRUE(m_link.PortOpen());
    EXPECT_FALSE(m_link.MSCommMode());
    EXPECT_EQ(m_link.CommPort(), 1);
    EXPECT_EQ(m_link.BaudRate(), 9600);
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    // The reader's own line after the open: once it is heard, what the line held before would
    // have been heard first.
    m_peer.write(tkl482::test::framed("marker"));
    ASSERT_TRUE(waitFor([&] { return !packets.isEmpty(); })) << "the marker line never came";
    EXPECT_EQ(packets.count(), 1);
    EXPECT_EQ(packets.first().at(0).toByteArray(), QByteArray("marker"));
}

// A framed reply meant for an earlier run, waiting in the port when it opens, answers no
// command of this run and reaches nobody as the reader's own line.
TEST_F(CommandPortTest, AStaleReplyLeftInThePortNeverAnswersTheFirstCommand) {
    using tkl482::test::framed;
    m_peer.unreadByProgram(); // looks at the line from before the link opens it
    const QByteArray stale = framed("A,ABC-100,00") + "left over from before\r";
    m_peer.write(stale);
    ASSERT_TRUE(waitFor([&] { return m_peer.unreadByProgram() == stale.size(); }))
        << "the stale bytes never reached the program's end of the line";
    m_peer.respond = [](const QByteArray& frame) {
        return frame == framed("D") ? framed("A,TKL-482,00") : QByteArray();
    };
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    QByteArray reason;
    ASSERT_TRUE(openCommandPort(m_link, 1, 19200, reason)) << reason.constData();
    EXPECT_EQ(m_link.SendVexaCMD("D"), QByteArray("A,TKL-482,00"));
    // The reader's own line after the answer: once it is heard, whatever was on the line
    // before has been heard too.
    m_peer.write(framed("marker"));
    ASSERT_TRUE(waitFor([&] {
        return !packets.isEmpty() && packets.last().at(0).toByteArray() == "marker";
    })) << "the marker line never came";
    QByteArrayList heard;
    for (const QList<QVariant>& packet : packets)
        heard << packet.at(0).toByteArray();
    EXPECT_EQ(heard.join('|').toStdString(), "marker") << "lines heard, in order";
}

TEST_F(CommandPortTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
    QByteArray reason;
    EXPECT_FALSE(openCommandPort(m_link, 2, 19200, reason)); // COM2 is in no map
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_TRUE(reason.startsWith("cannot open COM2: ")) << reason.constData();
    EXPECT_GT(reason.size(), qsizetype(sizeof "cannot open COM2: "));
}

} // namespace
