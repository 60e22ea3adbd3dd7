// The receive engine: packets and characters from the byte stream, raw mode, block
// receive.
#include "LinkFixture.h"

#include <variant>

namespace {
struct Char {
    quint8 c;
    bool operator==(const Char&) const = default;
};
struct Packet {
    QByteArray text;
    qint16 end;
    bool operator==(const Packet&) const = default;
};
using Event = std::variant<Char, Packet>;

std::ostream& operator<<(std::ostream& os, const Event& e) {
    if (const auto* c = std::get_if<Char>(&e))
        return os << "OnChar(" << int(c->c) << ")";
    const auto& p = std::get<Packet>(e);
    return os << "OnPacket(" << p.text.constData() << ", " << p.end << ")";
}

class ReceiveTest : public LinkFixture {
protected:
    explicit ReceiveTest(std::shared_ptr<TickSource> clock = std::make_shared<CountingClock>())
        : LinkFixture(std::move(clock)) {}

    void SetUp() override {
        open();
        m_link.setMSCommMode(false);
        QObject::connect(&m_link, &ucCOMM::OnChar,
                         [this](quint8 c) { m_events.push_back(Char{c}); });
        QObject::connect(&m_link, &ucCOMM::OnPacket, [this](const QByteArray& text, qint16 end) {
            m_events.push_back(Packet{text, end});
        });
    }

    // Feeds bytes with no command waiting and collects the events.
    std::vector<Event> feed(const QByteArray& bytes, size_t expected, int settleMs = 0) {
        m_events.clear();
        m_peer.write(bytes);
        waitFor([&] { return m_events.size() >= expected; });
        if (settleMs > 0)
            waitFor([] { return false; }, settleMs);
        return m_events;
    }

    std::vector<Event> m_events;
};

TEST_F(ReceiveTest, OutsideACommandPacketsAndCharactersAreReported) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<Event> events;
    };
    const std::vector<Case> cases = {
        {"framed reply",
         "\x02"
         "A\r",
         {Char{2}, Packet{"A", 13}}},
        {"unframed text", "hi\r", {Char{'h'}, Char{'i'}, Packet{"", 13}}},
        {"STX cuts a packet",
         "\x02"
         "A\x02"
         "B\r",
         {Char{2}, Packet{"A", -1}, Char{2}, Packet{"B", 13}}},
        {"TAB and LF end packets",
         "\x02"
         "12\t34\n",
         {Char{2}, Packet{"12", 9}, Packet{"34", 10}}},
        {"TAB outside a packet", "\t", {Char{9}}},
    };
    for (const auto& c : cases) {
        // Each case starts outside a packet, which only a command resets.
        m_link.SendVexaCMD("V", false, false, 0);
        waitFor([] { return false; }, 20);
        EXPECT_EQ(feed(c.bytes, c.events.size()), c.events) << c.name;
    }
}

TEST_F(ReceiveTest, SilenceEndsAPacketAfter100Ms) {
    SystemTickSource real;
    m_events.clear();
    const quint32 sent = real.GetTickCount();
    m_peer.write("\x02"
                 "AB");
    ASSERT_TRUE(waitFor([&] { return m_events.size() == 2; }));
    EXPECT_GE(real.GetTickCount() - sent, 95u);
    EXPECT_EQ(m_events, (std::vector<Event>{Char{2}, Packet{"AB", -1}}));
    // The timer fires once; the packet is not delivered again.
    waitFor([] { return false; }, 250);
    EXPECT_EQ(m_events.size(), 2u);
}

TEST_F(ReceiveTest, AWaitingCommandTakesTheReplyWithoutEvents) {
    m_peer.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "A\r");
    };
    m_events.clear();
    EXPECT_EQ(m_link.SendVexaCMD("V"), "A");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ReceiveTest, TabInsideAnAwaitedReplyDeliversTheFirstPart) {
    m_peer.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "12\t34\r");
    };
    m_events.clear();
    EXPECT_EQ(m_link.SendVexaCMD("V"), "34");
    EXPECT_EQ(m_events, (std::vector<Event>{Packet{"12", 9}}));
}

// The reply window on a hand-set clock, the packet timer on the real one: the reader's
// pieces come at set moments of the window, with real time between them for the timer to fire.
class AwaitedReplyTest : public ReceiveTest {
protected:
    AwaitedReplyTest() : ReceiveTest(std::make_shared<ScriptedClock>()) {}
    void SetUp() override {
        m_peer.unreadByProgram(); // looks at the line from before the link opens it
        ReceiveTest::SetUp();
    }
    ScriptedClock& clock() { return static_cast<ScriptedClock&>(*m_clock); }

    // The reader answers the command it is sent with first, then, after gapMs of the window
    // and as long on the real clock, with rest.
    void answerInTwoPieces(const QByteArray& first, int gapMs, const QByteArray& rest) {
        m_peer.clearReceived();
        const quint32 start = clock().now;
        clock().at(start, [this, first] {
            ASSERT_TRUE(waitFor([this] { return m_peer.received().endsWith('\r'); }));
            deliver(first);
        });
        clock().at(start + gapMs, [this, gapMs, rest] {
            waitFor([] { return false; }, gapMs);
            deliver(rest);
        });
    }
};

TEST_F(AwaitedReplyTest, TheTimerDoesNotCutAnAwaitedReply) {
    // 300 ms between the halves: far beyond the packet timer, well inside the wait.
    answerInTwoPieces("\x02"
                      "12",
                      300, "34\r");
    m_events.clear();
    EXPECT_EQ(m_link.SendVexaCMD("V"), "1234");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(AwaitedReplyTest, AStalePacketTimerDoesNotCutTheNextCommandsReply) {
    // STX X Y with nothing after it arms the packet timer; a command starting at once
    // empties the buffer, and with it goes the timer.
    m_events.clear();
    m_peer.write("\x02"
                 "XY");
    ASSERT_TRUE(waitFor([&] { return !m_events.empty(); }));
    answerInTwoPieces("\x02"
                      "A",
                      200, "BC\r");
    m_events.clear();
    EXPECT_EQ(m_link.SendVexaCMD("V"), "ABC");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ReceiveTest, APacketThatNeverEndsIsHandedOnInBoundedPieces) {
    // 10,000 bytes after STX and no end: the engine hands them on in pieces of at most 4096
    // bytes instead of holding them all, and loses none.
    m_events.clear();
    const QByteArray body(10000, 'x');
    m_peer.write("\x02" + body);
    qsizetype total = 0;
    ASSERT_TRUE(waitFor([&] {
        total = 0;
        for (const auto& e : m_events)
            if (const auto* p = std::get_if<Packet>(&e))
                total += p->text.size();
        return total == body.size();
    }));
    for (const auto& e : m_events) {
        if (const auto* p = std::get_if<Packet>(&e)) {
            EXPECT_LE(p->text.size(), 4096);
            EXPECT_EQ(p->end, -1);
        }
    }
}

class RawModeTest : public LinkFixture {};

TEST_F(RawModeTest, UntakenBytesStopAtTheBuffersSize) {
    open();
    QSignalSpy comm(&m_link, &ucCOMM::OnComm);
    m_peer.write(QByteArray(6000, 'a'));
    waitFor([&] { return m_link.RxCount() >= 4096; });
    waitFor([] { return false; }, 100);
    EXPECT_EQ(m_link.RxCount(), 4096);
    EXPECT_EQ(m_link.Text(), QByteArray(4096, 'a'));
    // Taken, the buffer takes new bytes again.
    m_peer.write("bc");
    ASSERT_TRUE(waitFor([&] { return m_link.RxCount() == 2; }));
    EXPECT_EQ(m_link.Text(), "bc");
}

TEST_F(RawModeTest, BytesAreKeptUnchangedWithOneOnCommPerArrival) {
    open();
    ASSERT_TRUE(m_link.MSCommMode());
    QSignalSpy comm(&m_link, &ucCOMM::OnComm);
    QSignalSpy chars(&m_link, &ucCOMM::OnChar);
    m_peer.write("\x02"
                 "A\r");
    ASSERT_TRUE(waitFor([&] { return comm.count() >= 1; }));
    EXPECT_EQ(m_link.RxCount(), 3);
    EXPECT_EQ(m_link.Text(), "\x02"
                             "A\r");
    EXPECT_EQ(m_link.RxCount(), 0);
    EXPECT_EQ(chars.count(), 0);
    EXPECT_EQ(m_link.CommEvent(), 2);
}

TEST_F(RawModeTest, CommandsSwitchToPacketModeAndBack) {
    open();
    m_peer.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "A,XYZ\r");
    };
    EXPECT_EQ(m_link.SendVexaCMD("D"), "A,XYZ");
    EXPECT_TRUE(m_link.MSCommMode());
}

// Bytes beyond the block go on to normal handling. Right behind the image they also tell that
// something ahead of it shifted it: that image is not believed.
TEST_F(RawModeTest, ExtraBytesAfterABlockGoToNormalHandling) {
    open();
    QByteArray image(512, '\0');
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<char>(i * 7);
    // Each request gets the image in two parts; the second part carries the last ten
    // bytes and three more.
    m_peer.respond = [&](const QByteArray& frame) {
        if (frame != QByteArray("\x02\x59\r"))
            return QByteArray();
        m_peer.writeLater(50, image.right(10) + "xyz");
        return image.left(502);
    };
    QByteArray buffer(512, '\0');
    EXPECT_FALSE(m_link.Dump(buffer));
    EXPECT_TRUE(m_link.DumpImages().empty());
    ASSERT_TRUE(waitFor([&] { return m_link.RxCount() >= 3; }));
    EXPECT_EQ(m_link.Text(), "xyz");

    // What comes once the image has been framed by a quiet moment is the reader's own.
    m_peer.respond = [&](const QByteArray& frame) {
        if (frame != QByteArray("\x02\x59\r"))
            return QByteArray();
        m_peer.writeLater(150, "xyz");
        return image;
    };
    EXPECT_TRUE(m_link.Dump(buffer));
    EXPECT_EQ(buffer, image);
    ASSERT_TRUE(waitFor([&] { return m_link.RxCount() >= 6; }));
    EXPECT_EQ(m_link.Text(), "xyzxyz");
}
} // namespace

// What the reader sends right behind a reply is its own output: the reply ends at its frame's
// end, and the card line after it is neither merged into it nor lost.
TEST_F(ReceiveTest, ReaderOutputRightBehindAReplyIsKeptApart) {
    m_peer.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "A\r0A1B2C3D\r\n");
    };
    m_events.clear();
    EXPECT_TRUE(m_link.SetRegister(160, 0x41));
    waitFor([&] { return m_events.size() >= 10; });
    std::vector<Event> expected;
    for (const char c : QByteArray("0A1B2C3D"))
        expected.push_back(Char{static_cast<quint8>(c)});
    expected.push_back(Packet{"", 13});
    expected.push_back(Char{10});
    EXPECT_EQ(m_events, expected);
}
