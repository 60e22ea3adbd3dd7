// Taking a port for the reader's commands.
#include "config/reader/CommandPort.h"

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
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(packets.count(), 0);
}

TEST_F(CommandPortTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
    QByteArray reason;
    EXPECT_FALSE(openCommandPort(m_link, 2, 19200, reason)); // COM2 is in no map
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_TRUE(reason.startsWith("cannot open COM2: ")) << reason.constData();
    EXPECT_GT(reason.size(), qsizetype(sizeof "cannot open COM2: "));
}

} // namespace
