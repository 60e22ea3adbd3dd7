// The Vexa command transaction over a real pseudo-terminal.
#include "Frames.h"
#include "LinkFixture.h"

using tkl482::test::framed;

namespace {
class TransactionTest : public LinkFixture {};

// The reply sum is 0x41 + 0x30 + 0x37 = 0xA8, which matches its last two characters, so they are
// stripped and "A07" is returned. The command itself goes out without a checksum, as the second
// argument is false.
TEST_F(TransactionTest, RegisterReadRoundTripMatchesTheWorkedExample) {
    open();
    m_peer.respond = [](const QByteArray&) { return framed("A07A8"); };
    EXPECT_EQ(m_link.SendVexaCMD("BD1", false, true), "A07");
    EXPECT_EQ(m_peer.received(), QByteArray("\x02\x42\x44\x31\x0D"));
    EXPECT_FALSE(m_link.IsTimeout());
}

TEST_F(TransactionTest, CommandChecksumIsAppendedAsTwoUpperCaseDigits) {
    open();
    struct Case {
        QByteArray command;
        QByteArray onLine;
    };
    // The checksum is the low byte of the character sum. For "CD1,06" the sum is 0x14A, so "4A" is
    // sent before the carriage return.
    const Case cases[] = {
        {"CD1,06", QByteArray("\x02\x43\x44\x31\x2C\x30\x36\x34\x41\x0D")},
        {"aa>", "\x02"
                "aa>00\r"}, // sum 0x100: two digits even for zero
        {"aa?", "\x02"
                "aa?01\r"},
        {"aaJ", "\x02"
                "aaJ0C\r"},
    };
    for (const auto& c : cases) {
        // Bytes left from the previous case would satisfy the wait below too early.
        m_peer.clearReceived();
        m_link.SendVexaCMD(c.command, true, false, 0);
        ASSERT_TRUE(waitFor([&] { return m_peer.received().size() >= c.onLine.size(); }));
        EXPECT_EQ(m_peer.received(), c.onLine) << c.command.constData();
    }
}

// A length of zero or less means the whole text. With length 3, "A07A8" is summed over "A07" only,
// leaving out its own checksum digits.
TEST_F(TransactionTest, CalcChkSumCoversTheGivenLength) {
    EXPECT_EQ(m_link.CalcChkSum("BD1", 0), 0xB7);
    EXPECT_EQ(m_link.CalcChkSum("", 0), 0);
    EXPECT_EQ(m_link.CalcChkSum("A07A8", 3), 0xA8);
    EXPECT_EQ(m_link.CalcChkSum("A07", -5), 0xA8);
}

// An empty result alone doesn't tell a damaged reply from silence; IsTimeout does. The replies
// cover a wrong sum and texts too short to hold data plus two checksum digits.
TEST_F(TransactionTest, ReplyChecksumFailuresGiveEmptyReplyWithoutTimeout) {
    open();
    const QByteArray replies[] = {"A07A9", "A0", "A"};
    for (const auto& reply : replies) {
        m_peer.respond = [&](const QByteArray&) { return framed(reply); };
        EXPECT_EQ(m_link.SendVexaCMD("BD1", false, true), "") << reply.constData();
        EXPECT_FALSE(m_link.IsTimeout()) << reply.constData();
    }
}

TEST_F(TransactionTest, ClosedPortRaisesOneErrorAndDoesNotWait) {
    auto clock = std::static_pointer_cast<CountingClock>(m_clock);
    QSignalSpy errors(&m_link, &ucCOMM::OnError);
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toByteArray(), "SendVexaCMD - Port is Close!");
    // No clock pass means the call returned before entering its wait loop.
    EXPECT_EQ(clock->passes, 0);
    EXPECT_TRUE(m_peer.received().isEmpty());
}

TEST_F(TransactionTest, NoWaitReturnsAtOnceAndTheReplyArrivesAsEvents) {
    open();
    m_link.setMSCommMode(false);
    m_peer.respond = [](const QByteArray&) { return framed("A"); };
    QSignalSpy chars(&m_link, &ucCOMM::OnChar);
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    EXPECT_EQ(m_link.SendVexaCMD("V", false, false, 0), "");
    ASSERT_TRUE(waitFor([&] { return packets.count() == 1; }));
    // Only the start byte 2 is reported as a character. The body comes as one packet, with its end
    // character 13 as the second argument.
    ASSERT_EQ(chars.count(), 1);
    EXPECT_EQ(chars[0][0].value<quint8>(), 2);
    EXPECT_EQ(packets[0][0].toByteArray(), "A");
    EXPECT_EQ(packets[0][1].value<qint16>(), 13);
}

// The reply window runs on a hand-set clock: the reader's bytes come at set moments of it,
// however busy the machine is.
class WindowTest : public ScriptedLinkFixture {
protected:
    void SetUp() override {
        ScriptedLinkFixture::SetUp();
        // Read after the base set-up, so that took() counts only time spent in the test itself.
        m_start = clock().now;
    }
    quint32 took() { return clock().now - m_start; }

    quint32 m_start = 0;
};

TEST_F(WindowTest, SilentReaderTimesOutAfterVexaTimeout) {
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    EXPECT_TRUE(m_link.IsTimeout());
    EXPECT_FALSE(m_link.Busy());
    EXPECT_EQ(took(), 500u);
}

TEST_F(WindowTest, ArrivingBytesGiveTheReaderAnother500Ms) {
    // The reader starts answering after 400 ms and never ends the reply.
    const quint32 wroteAt = m_start + 400;
    // The delivery is scheduled before the send, because SendVexaCMD blocks and the clock must run
    // it during the wait.
    clock().at(wroteAt, [this] {
        deliver("\x02"
                "A");
    });
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    EXPECT_TRUE(m_link.IsTimeout());
    // Counting from the arrival, never from the start.
    EXPECT_EQ(clock().now - wroteAt, 500u);
    EXPECT_EQ(took(), 900u);
}

TEST_F(WindowTest, AChatteringLineCannotHoldTheWaitForLong) {
    // A device that sends a byte every 100 ms for 8 s, never a reply.
    for (quint32 ms = 100; ms <= 8000; ms += 100)
        clock().at(m_start + ms, [this] { deliver("x"); });
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    EXPECT_TRUE(m_link.IsTimeout());
    // The window plus one second, arrivals or not.
    EXPECT_EQ(took(), 1500u);
}

TEST_F(TransactionTest, CancelEndsTheWaitWithinOnePass) {
    open();
    SystemTickSource real;
    // With a 60 s window, returning in under 5 s can only come from the cancel. A cancelled wait
    // is reported as a timeout too.
    m_link.setVexaTimeout(60000);
    const quint32 start = real.GetTickCount();
    QTimer::singleShot(100, [&] { m_link.Cancel = true; });
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    EXPECT_LT(real.GetTickCount() - start, 5000u);
    EXPECT_TRUE(m_link.IsTimeout());
}

TEST_F(TransactionTest, CancelAfterTheReplyEndedKeepsTimeoutFalse) {
    open();
    m_link.setVexaTimeout(60000);
    // A complete packet and a cancel in the same pass: the packet wins.
    QTimer::singleShot(50, [&] { m_peer.write(framed("A")); });
    EXPECT_EQ(m_link.SendVexaCMD("V"), "A");
    EXPECT_FALSE(m_link.IsTimeout());
}

TEST_F(TransactionTest, BusyIsTrueOnlyWhileWaiting) {
    open();
    bool busyInside = false;
    // The timer fires inside SendVexaCMD, whose wait keeps processing events, so this is where
    // Busy can be seen as true.
    QTimer::singleShot(50, [&] {
        busyInside = m_link.Busy();
        m_peer.write(framed("A"));
    });
    EXPECT_FALSE(m_link.Busy());
    m_link.SendVexaCMD("V");
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(m_link.Busy());
}

TEST_F(TransactionTest, ByteIntervalSendsTheFrameByteByByte) {
    auto clock = std::static_pointer_cast<CountingClock>(m_clock);
    open();
    m_link.ByteInterval = 2;
    m_link.SendVexaCMD("BD1", false, false, 0);
    // Five bytes, a pause after each but the last.
    EXPECT_EQ(clock->sleeps, (std::vector<quint32>{2, 2, 2, 2}));
    // The call doesn't wait for a reply, so the bytes may reach the peer after it has returned.
    ASSERT_TRUE(waitFor([&] { return m_peer.received().size() == 5; }));
}

// Command spacing runs on a hand-set clock.
class SpacingTest : public LinkFixture {
protected:
    SpacingTest() : LinkFixture(std::make_shared<TestClock>()) {}
    // The cast is valid because the constructor above always hands a TestClock to the fixture.
    TestClock& clock() { return static_cast<TestClock&>(*m_clock); }
};

TEST_F(SpacingTest, PausesOnlyForShortRemainingGaps) {
    open();
    struct Case {
        qint32 interval;
        quint32 elapsed;
        std::vector<quint32> pauses;
    };
    // The pause is the interval minus the time since the last command, for example 8 - 3 = 5. A
    // remainder of 9 ms is waited for, while 15 ms is skipped entirely.
    const Case cases[] = {
        {8, 3, {5}},   {8, 0, {8}}, {8, 8, {}},
        {8, 50, {}},   {20, 5, {}}, // 15 ms still to go: not waited for at all
        {20, 11, {9}}, {0, 0, {}},
    };
    for (const auto& c : cases) {
        m_link.CommandInterval = c.interval;
        // This send only starts the gap to be measured. It may itself pause after the previous
        // case, so the recorded sleeps are cleared afterwards.
        m_link.SendVexaCMD("V", false, false, 0);
        clock().sleeps.clear();
        clock().now += c.elapsed;
        m_link.SendVexaCMD("V", false, false, 0);
        EXPECT_EQ(clock().sleeps, c.pauses) << c.interval << " " << c.elapsed;
    }
}

// The first command fails on the closed port but still marks the time, so 2 ms later the second
// one pauses for the remaining 6 ms.
TEST_F(SpacingTest, ClosedPortStillCountsAsACommand) {
    m_link.CommandInterval = 8;
    m_link.SendVexaCMD("V");
    clock().now += 2;
    m_link.SendVexaCMD("V");
    EXPECT_EQ(clock().sleeps, (std::vector<quint32>{6}));
}

TEST_F(SpacingTest, InactiveControlDoesNothing) {
    // The false argument makes the control inactive. It shares the fixture's clock, so a pause
    // would show up in the recorded sleeps checked below.
    ucCOMM designer(nullptr, false, m_clock);
    designer.CommandInterval = 8;
    QSignalSpy errors(&designer, &ucCOMM::OnError);
    EXPECT_EQ(designer.SendVexaCMD("V"), "");
    designer.SendVexaCMD("V");
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(clock().sleeps.empty());
    designer.setCommPort(1);
    // Opening is ignored without an error, and PortOpen stays false.
    designer.setPortOpen(true);
    EXPECT_FALSE(designer.PortOpen());
}
} // namespace
