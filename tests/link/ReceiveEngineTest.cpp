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
    void SetUp() override {
        open();
        link_.setMSCommMode(false);
        QObject::connect(&link_, &ucCOMM::OnChar,
                         [this](quint8 c) { m_events.push_back(Char{c}); });
        QObject::connect(&link_, &ucCOMM::OnPacket, [this](const QByteArray& text, qint16 end) {
            m_events.push_back(Packet{text, end});
        });
    }

    // Feeds bytes with no command waiting and collects the events.
    std::vector<Event> feed(const QByteArray& bytes, size_t expected, int settleMs = 0) {
        m_events.clear();
        peer_.write(bytes);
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
        link_.SendVexaCMD("V", false, false, 0);
        waitFor([] { return false; }, 20);
        EXPECT_EQ(feed(c.bytes, c.events.size()), c.events) << c.name;
    }
}

TEST_F(ReceiveTest, SilenceEndsAPacketAfter100Ms) {
    SystemTickSource real;
    m_events.clear();
    const quint32 sent = real.GetTickCount();
    peer_.write("\x02"
                "AB");
    ASSERT_TRUE(waitFor([&] { return m_events.size() == 2; }));
    EXPECT_GE(real.GetTickCount() - sent, 95u);
    EXPECT_EQ(m_events, (std::vector<Event>{Char{2}, Packet{"AB", -1}}));
    // The timer fires once; the packet is not delivered again.
    waitFor([] { return false; }, 250);
    EXPECT_EQ(m_events.size(), 2u);
}

TEST_F(ReceiveTest, AWaitingCommandTakesTheReplyWithoutEvents) {
    peer_.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "A\r");
    };
    m_events.clear();
    EXPECT_EQ(link_.SendVexaCMD("V"), "A");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ReceiveTest, TabInsideAnAwaitedReplyDeliversTheFirstPart) {
    peer_.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "12\t34\r");
    };
    m_events.clear();
    EXPECT_EQ(link_.SendVexaCMD("V"), "34");
    EXPECT_EQ(m_events, (std::vector<Event>{Packet{"12", 9}}));
}

TEST_F(ReceiveTest, TheTimerDoesNotCutAnAwaitedReply) {
    // 300 ms between the halves: far beyond the packet timer, well inside the wait.
    peer_.respond = [this](const QByteArray&) {
        peer_.writeLater(300, "34\r");
        return QByteArray("\x02"
                          "12");
    };
    m_events.clear();
    EXPECT_EQ(link_.SendVexaCMD("V"), "1234");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ReceiveTest, AStalePacketTimerDoesNotCutTheNextCommandsReply) {
    // STX X Y with nothing after it arms the packet timer; a command starting at once
    // empties the buffer, and with it goes the timer.
    m_events.clear();
    peer_.write("\x02"
                "XY");
    ASSERT_TRUE(waitFor([&] { return !m_events.empty(); }));
    peer_.respond = [this](const QByteArray&) {
        peer_.writeLater(200, "BC\r");
        return QByteArray("\x02"
                          "A");
    };
    m_events.clear();
    EXPECT_EQ(link_.SendVexaCMD("V"), "ABC");
    EXPECT_TRUE(m_events.empty());
}

class RawModeTest : public LinkFixture {};

TEST_F(RawModeTest, BytesAreKeptUnchangedWithOneOnCommPerArrival) {
    open();
    ASSERT_TRUE(link_.MSCommMode());
    QSignalSpy comm(&link_, &ucCOMM::OnComm);
    QSignalSpy chars(&link_, &ucCOMM::OnChar);
    peer_.write("\x02"
                "A\r");
    ASSERT_TRUE(waitFor([&] { return comm.count() >= 1; }));
    EXPECT_EQ(link_.RxCount(), 3);
    EXPECT_EQ(link_.Text(), "\x02"
                            "A\r");
    EXPECT_EQ(link_.RxCount(), 0);
    EXPECT_EQ(chars.count(), 0);
    EXPECT_EQ(link_.CommEvent(), 2);
}

TEST_F(RawModeTest, CommandsSwitchToPacketModeAndBack) {
    open();
    peer_.respond = [](const QByteArray&) {
        return QByteArray("\x02"
                          "A,XYZ\r");
    };
    EXPECT_EQ(link_.SendVexaCMD("D"), "A,XYZ");
    EXPECT_TRUE(link_.MSCommMode());
}

TEST_F(RawModeTest, ExtraBytesAfterABlockGoToNormalHandling) {
    open();
    QByteArray image(512, '\0');
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<char>(i * 7);
    // Each request gets the image in two parts; the second part carries the last ten
    // bytes and three more.
    peer_.respond = [&](const QByteArray& frame) {
        if (frame != QByteArray("\x02\x59\r"))
            return QByteArray();
        peer_.writeLater(50, image.right(10) + "xyz");
        return image.left(502);
    };
    QByteArray buffer(512, '\0');
    EXPECT_TRUE(link_.Dump(buffer));
    EXPECT_EQ(buffer, image);
    ASSERT_TRUE(waitFor([&] { return link_.RxCount() >= 6; }));
    EXPECT_EQ(link_.Text(), "xyzxyz");
}
} // namespace
