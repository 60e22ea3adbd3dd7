// The card-information answer and its exchange with the reader.
#include "config/reader/CardInfo.h"

#include "LinkFixture.h"

#include <deque>

namespace {

using Result = CardInfo::Result;

TEST(CardInfoParse, ReadsTypeAndSerialFromTheirColumns) {
    struct Case {
        const char* answer;
        Result result;
        int type;
        QByteArray serial;
    };
    const Case cases[] = {
        {"A01,0A1B2C3D", Result::Card, 1, "0A1B2C3D"},
        {"A05,0011223344", Result::Card, 5, "0011223344"},
        {"A03,04A1B2C3D4E5F6", Result::Card, 3, "04A1B2C3D4E5F6"},
        {"A02 11223344", Result::Card, 2, "11223344"}, // any separator
        {"AFF", Result::Empty, 255, ""},
        {"AFF,0A1B2C3D", Result::Empty, 255, "0A1B2C3D"},
        {"Aff", Result::Empty, 255, ""},
        {"A06,0A1B2C3D", Result::UnknownType, 6, "0A1B2C3D"},
        {"A00,0A1B2C3D", Result::UnknownType, 0, "0A1B2C3D"},
        {"AF1,0A1B2C3D", Result::UnknownType, 0xF1, "0A1B2C3D"},
        {"A", Result::UnknownType, 0, ""}, // no digits read as 0
        {"AZZ,1234", Result::UnknownType, 0, "1234"},
        {"A1Z,1234", Result::Card, 1, "1234"}, // the leading digit counts
        {"", Result::NoAnswer, 0, ""},
        {"N01", Result::NoAnswer, 0, ""},
        {"a01,0A1B2C3D", Result::NoAnswer, 0, ""},
        {" A01,0A1B2C3D", Result::NoAnswer, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const CardInfo info = CardInfo::Parse(c.answer);
        EXPECT_EQ(info.result, c.result);
        EXPECT_EQ(info.acknowledged(), c.result != Result::NoAnswer);
        if (c.result == Result::NoAnswer)
            continue;
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.serial, c.serial);
    }
}

TEST(CardInfoParse, TypeNames) {
    EXPECT_STREQ(CardInfo::TypeName(1), "Mifare 1K");
    EXPECT_STREQ(CardInfo::TypeName(5), "EM125K");
    EXPECT_STREQ(CardInfo::TypeName(0), "");
    EXPECT_STREQ(CardInfo::TypeName(6), "");
    EXPECT_STREQ(CardInfo::TypeName(255), "");
}

// A number cut short or lengthened on the line is refused: each type has its own length.
TEST(CardInfo, ASerialNumberFitsItsType) {
    struct Case {
        int type;
        QByteArray serial;
        bool fits;
    };
    const Case cases[] = {
        {1, "0A1B2C3D", true},
        {2, "0A1B2C3D", true},
        {3, "04A1B2C3D4E5F6", true},
        {4, "04A1B2C3D4E5F6", true},
        {5, "0011223344", true},
        {1, "0A1B2C3", false},
        {1, "0A1B2C3D4", false},
        {5, "0A1B2C3D", false},
        {3, "0A1B2C3D", false},
        {2, "04A1B2C3D4E5F6", false},
        {1, "0A1B2C3G", false},
        {6, "0A1B2C3D", false},
        {1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial.constData());
        EXPECT_EQ(CardInfo::SerialFits(c.type, c.serial), c.fits) << c.type;
    }
}

// A scripted reader answering each J with the next reply and noting when it came.
class CardExchangeTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        m_link.CommandInterval = 0; // no spacing pauses: every sleep would be the retry's
        m_link.setVexaTimeout(200);
        m_peer.respond = [this](const QByteArray& f) {
            m_frames.push_back(f.mid(1, f.size() - 2));
            m_times.push_back(m_clock->GetTickCount()); // the link's own clock
            if (m_replies.empty())
                return QByteArray();
            const QByteArray r = m_replies.front();
            m_replies.pop_front();
            return r.isEmpty() ? QByteArray() : '\x02' + r + '\r';
        };
    }
    CountingClock& clock() { return static_cast<CountingClock&>(*m_clock); }

    std::vector<QByteArray> m_frames;
    std::vector<quint32> m_times;
    std::deque<QByteArray> m_replies;
};

// The answer carries no checksum: it counts once two in a row agree. An agreed "no card" is
// asked again the same way after a pause, and that answer counts.
TEST_F(CardExchangeTest, AnAnswerCountsOnceTwoInARowAgree) {
    const QByteArray card = "A01,0A1B2C3D";
    const QByteArray spoiled = "A01,8A1B2C3D";
    struct Case {
        const char* name;
        std::deque<QByteArray> replies; // "" for silence
        QByteArray answer;
        std::size_t commands;
        std::size_t pauseBefore; // index of the command after the pause; 0 for none
    };
    const Case cases[] = {
        {"agreed at once", {card, card}, card, 2, 0},
        {"one spoiled answer", {spoiled, card, card}, card, 3, 0},
        {"spoiled in between", {card, spoiled, card, card}, card, 4, 0},
        {"never two alike", {"A01,1", "A01,2", "A01,3", "A01,4", "A01,5", "A01,6"}, "", 6, 0},
        {"silent in between", {card, "", card, card}, card, 4, 0},
        {"a card after no card",
         {"AFF", "AFF", "A02,11223344", "A02,11223344"},
         "A02,11223344",
         4,
         2},
        {"no card twice", {"AFF", "AFF", "AFF", "AFF"}, "AFF", 4, 2},
        {"no card, then silence", {"AFF", "AFF"}, "", 5, 2},
        {"silent", {}, "", 3, 0},
        {"one reply lost", {"", card, card}, card, 3, 0},
        {"unknown type", {"A06,1234", "A06,1234"}, "A06,1234", 2, 0},
        {"refused", {"N01", "N01"}, "N01", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frames.clear();
        m_times.clear();
        m_replies = c.replies;
        clock().sleeps.clear();
        EXPECT_EQ(CardInfo::Exchange(m_link), c.answer);
        EXPECT_EQ(m_frames, std::vector<QByteArray>(c.commands, "J"));
        EXPECT_FALSE(m_link.Busy());
        if (c.pauseBefore > 0) {
            ASSERT_GT(m_times.size(), c.pauseBefore);
            EXPECT_GE(m_times[c.pauseBefore] - m_times[c.pauseBefore - 1],
                      quint32(CardInfo::kRetryDelayMs));
            // The pause is a wait with events running, not a sleep.
            EXPECT_TRUE(clock().sleeps.empty());
        }
    }
}

// The pause between the two questions is a wait of the link: Busy (a close is refused and
// cancels instead), events run, and a cancel or stop ends it.
TEST_F(CardExchangeTest, ThePauseIsAWaitThatACancelEnds) {
    bool busy = false;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        busy = busy || m_link.Busy();
    });
    probe.start();
    const quint32 start = m_clock->GetTickCount();
    EXPECT_TRUE(m_link.Pause(60));
    EXPECT_GE(m_clock->GetTickCount() - start, 60u);
    EXPECT_TRUE(busy);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(m_link.Busy());
    EXPECT_TRUE(clock().sleeps.empty());

    QTimer::singleShot(10, [&] { m_link.Cancel = true; });
    EXPECT_FALSE(m_link.Pause(60000));
    EXPECT_FALSE(m_link.Busy());

    m_link.requestStop();
    EXPECT_FALSE(m_link.Pause(60000));
    m_link.clearStop();
    // A stopped link sends nothing: the exchange ends without an answer.
    m_link.requestStop();
    m_replies = {"A01,0A1B2C3D"};
    EXPECT_EQ(CardInfo::Exchange(m_link), "");
    EXPECT_TRUE(m_frames.empty());
}

TEST_F(CardExchangeTest, ReadParsesTheFinalAnswer) {
    m_replies = {"AFF", "AFF", "A05,0011223344", "A05,0011223344"};
    const CardInfo info = CardInfo::Read(m_link);
    EXPECT_EQ(info.result, Result::Card);
    EXPECT_EQ(info.type, 5);
    EXPECT_EQ(info.serial, "0011223344");
}

} // namespace
