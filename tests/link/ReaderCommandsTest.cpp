// The reader's command set against a scripted reader.
#include "Frames.h"
#include "LinkFixture.h"

#include <deque>

using tkl482::test::framed;
using tkl482::test::withChecksum;

namespace {
// Answers frame after frame from m_replies, in order; once that queue is empty the reader is
// silent. Tests compare m_frames with the commands sent and m_errors with the messages the link
// emitted.
class CommandsTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        // Short for the silent-reader cases, long enough for a loaded machine to deliver the
        // scripted answers.
        m_link.setVexaTimeout(1000);
        m_peer.respond = [this](const QByteArray& f) {
            // Drops the STX in front and the CR behind, so the bytes 02 56 0D are recorded as "V".
            m_frames.push_back(f.mid(1, f.size() - 2));
            if (m_replies.empty())
                return QByteArray();
            const QByteArray r = m_replies.front();
            m_replies.pop_front();
            return r;
        };
        QObject::connect(&m_link, &ucCOMM::OnError,
                         [this](const QByteArray& m) { m_errors.push_back(m); });
    }

    std::vector<QByteArray> m_frames;
    std::deque<QByteArray> m_replies;
    std::vector<QByteArray> m_errors;
};

TEST_F(CommandsTest, GetRegisterAddressesAndDecodes) {
    struct Case {
        qint32 addr;
        QByteArray text;
    };
    // The address goes out in hex after the B, with at least two digits: 209 is D1 and 5 is padded
    // to 05, while 300 needs three, 12C.
    const Case cases[] = {{209, "BD1"}, {5, "B05"}, {300, "B012C"}, {511, "B01FF"}};
    for (const auto& c : cases) {
        m_frames.clear();
        m_replies = {framed(withChecksum("A07"))};
        quint8 value = 0;
        EXPECT_TRUE(m_link.GetRegister(c.addr, value));
        EXPECT_EQ(value, 7);
        EXPECT_EQ(m_frames, std::vector<QByteArray>{c.text});
    }
    EXPECT_TRUE(m_errors.empty());
}

// An N answer is a definite refusal for a read: one frame is sent, one message carries the code,
// and the caller's 42 stays. Writes behave differently, see SetRegisterRetryRules.
TEST_F(CommandsTest, GetRegisterDoesNotRetryAnErrorReply) {
    m_replies = {framed(withChecksum("N01"))};
    quint8 value = 42;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"GetRegister - Reg=209, Err=N01"});
}

// Each of the three unanswered attempts gives one message, with nothing after "Err=" because no
// reply came.
TEST_F(CommandsTest, SilentReaderGivesThreeMessages) {
    quint8 value = 42;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(m_frames.size(), 3u);
    EXPECT_EQ(m_errors, std::vector<QByteArray>(3, "GetRegister - Reg=209, Err="));
    // The replies it owes are given up before the next command: until the version is heard
    // twice the link is out of step, and nothing more is sent or retried.
    m_errors.clear();
    m_frames.clear();
    EXPECT_FALSE(m_link.SetRegister(209, 6));
    EXPECT_EQ(m_errors, (std::vector<QByteArray>{
                            "SendVexaCMD - the reader's replies are out of step, command not sent",
                            "SetRegister - Reg=209, Err=Timeout"}));
    // Both frames are version questions; the C command itself never reached the line.
    EXPECT_EQ(m_frames, std::vector<QByteArray>(2, "V"));
    EXPECT_TRUE(m_link.OutOfStep());
}

TEST_F(CommandsTest, BadChecksumIsRetriedLikeSilence) {
    // The first reply carries a wrong checksum and the second a right one, so the read succeeds on
    // its second attempt but still leaves one message.
    m_replies = {framed("A07A9"), framed(withChecksum("A07"))};
    quint8 value = 0;
    EXPECT_TRUE(m_link.GetRegister(209, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"GetRegister - Reg=209, Err="});
}

// What a bad line can hand a register read: each is tried again like silence, and after the
// third attempt the read fails with the value untouched; no answer becomes a value it did not
// carry.
TEST_F(CommandsTest, ARegisterReadTakesOnlyAWellFormedAnswer) {
    struct Case {
        const char* name;
        QByteArray reply;
    };
    const Case cases[] = {
        {"noise", "\x13\x88garbage\xFF"},
        {"truncated frame", "\x02"
                            "A0"},
        {"wrong checksum", framed("A07A9")},
        {"answer of the version command", framed(withChecksum("A1234,V1.00"))},
        {"value that is not hex", framed(withChecksum("AZZ"))},
        {"one digit", framed(withChecksum("A7"))},
        {"no value", framed(withChecksum("A"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frames.clear();
        m_errors.clear();
        // One bad reply per attempt; with fewer, the later attempts would test silence instead.
        m_replies = {c.reply, c.reply, c.reply};
        quint8 value = 42;
        EXPECT_FALSE(m_link.GetRegister(209, value));
        EXPECT_EQ(value, 42);
        EXPECT_EQ(m_frames.size(), 3u);
        EXPECT_EQ(m_errors.size(), 3u);
        waitFor([] { return false; }, 30); // lets a partial answer's rest go by
    }
}

// Unlike a read, a register write is sent again after any N code used here, up to three sends in
// all. Every failed attempt leaves its own message, even when a later one succeeds.
TEST_F(CommandsTest, SetRegisterRetryRules) {
    struct Case {
        const char* name;
        std::deque<QByteArray> replies;
        bool result;
        size_t sends;
        std::vector<QByteArray> errors;
    };
    const QByteArray n07 = "SetRegister - Reg=209, Err=N07";
    const std::vector<Case> cases = {
        {"accepted", {framed("A")}, true, 1, {}},
        {"N07 retried", {framed("N07"), framed("A")}, true, 2, {n07}},
        {"N07 every time",
         {framed("N07"), framed("N07"), framed("N07")},
         false,
         3,
         {n07, n07, n07}},
        // A frame spoiled on the line is refused with whatever code the reader has for it.
        {"N04 retried", {framed("N04"), framed("A")}, true, 2, {"SetRegister - Reg=209, Err=N04"}},
        {"N01 retried",
         {framed("N01"), framed("N02"), framed("A")},
         true,
         3,
         {"SetRegister - Reg=209, Err=N01", "SetRegister - Reg=209, Err=N02"}},
        {"longer A is no answer",
         {framed("AB"), framed("A")},
         true,
         2,
         {"SetRegister - Reg=209, Err=Timeout"}},
    };
    for (const auto& c : cases) {
        m_frames.clear();
        m_errors.clear();
        m_replies = c.replies;
        EXPECT_EQ(m_link.SetRegister(209, 6), c.result) << c.name;
        EXPECT_EQ(m_frames.size(), c.sends) << c.name;
        EXPECT_EQ(m_errors, c.errors) << c.name;
    }
    // Address 209 is D1 and the value 6 is 06. The character codes of "CD1,06" add up to 0x14A,
    // whose low byte gives the closing 4A.
    EXPECT_EQ(m_frames.front(), "CD1,064A");
}

// Asks for 16 registers from address 16, to be stored from index 1 of a 17-byte buffer. Index 0
// keeps its 0x55, four values are read up to and including FF, and the 12 places left are zeroed
// without asking the reader.
TEST_F(CommandsTest, GetRegisterExStopsAskingAtTheTerminator) {
    for (const char* v : {"A41", "A42", "A43", "AFF"})
        m_replies.push_back(framed(withChecksum(v)));
    QByteArray values(17, '\x55');
    EXPECT_TRUE(m_link.GetRegisterEx(16, values, 16, 1, true));
    EXPECT_EQ(m_frames.size(), 4u);
    EXPECT_EQ(values, QByteArray("\x55"
                                 "ABC\xFF") +
                          QByteArray(12, '\0'));
}

// With the flag set, 00 or FF ends the reading: the terminator itself is stored and the rest of
// the buffer becomes zero. A count of -1 here covers the whole six-byte buffer.
TEST_F(CommandsTest, GetRegisterExTerminators) {
    struct Case {
        const char* name;
        QByteArray third;
        bool terminal;
        size_t reads;
        QByteArray values;
    };
    const Case cases[] = {
        {"00 ends the text", "A00", true, 3, QByteArray("AB\0\0\0\0", 6)},
        {"FF ends the text", "AFF", true, 3, QByteArray("AB\xFF\0\0\0", 6)},
        {"without the flag 00 is a value", "A00", false, 6, QByteArray("AB\0CDE", 6)},
        {"other values go on", "A20", true, 6, QByteArray("AB CDE", 6)},
    };
    for (const auto& c : cases) {
        m_frames.clear();
        // A case that stops at its terminator leaves three replies unused, which would otherwise
        // answer the next case.
        m_replies.clear();
        for (const QByteArray& v : {QByteArray("A41"), QByteArray("A42"), c.third,
                                    QByteArray("A43"), QByteArray("A44"), QByteArray("A45")})
            m_replies.push_back(framed(withChecksum(v)));
        QByteArray values(6, '\x55');
        EXPECT_TRUE(m_link.GetRegisterEx(48, values, -1, 0, c.terminal)) << c.name;
        EXPECT_EQ(m_frames.size(), c.reads) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// Zero filling belongs to a terminator only: after the refused second read, the places not reached
// still hold 0x55.
TEST_F(CommandsTest, GetRegisterExKeepsWhatWasReadBeforeAFailure) {
    m_replies = {framed(withChecksum("A41")), framed(withChecksum("N01"))};
    QByteArray values(4, '\x55');
    EXPECT_FALSE(m_link.GetRegisterEx(16, values));
    EXPECT_EQ(values, QByteArray("A\x55\x55\x55"));
}

// Address 32 is hex 20, so the bytes go to 20, 21 and 22. The 00 is written as well, and the X
// behind it is not, leaving the fourth reply unused.
TEST_F(CommandsTest, SetRegisterExWritesTheTerminatorAndStops) {
    m_replies = {framed("A"), framed("A"), framed("A"), framed("A")};
    EXPECT_TRUE(m_link.SetRegisterEx(32, QByteArray("AB\0X", 4), -1, 0, true));
    EXPECT_EQ(m_frames, (std::vector<QByteArray>{withChecksum("C20,41"), withChecksum("C21,42"),
                                                 withChecksum("C22,00")}));
}

TEST_F(CommandsTest, BlockRoutinesRefuseEmptyAndOutOfRangeRequests) {
    QByteArray values(4, '\0');
    EXPECT_FALSE(m_link.GetRegisterEx(0, values, 0));
    EXPECT_FALSE(m_link.SetRegisterEx(0, values, 0));
    // Offset 4 is already past the end of a four-byte buffer, so there is no room for even one of
    // the two values.
    EXPECT_FALSE(m_link.GetRegisterEx(0, values, 2, 4));
    EXPECT_TRUE(m_frames.empty());
}

// The cases depend on their order: N01 returns nothing but leaves the XYZ stored by the case
// before it, while a bare A is an accepted empty answer and clears it.
TEST_F(CommandsTest, IdentityRepliesLoseTheirAcceptMark) {
    struct Case {
        QByteArray reply, result, stored;
    };
    const Case cases[] = {
        {"A,XYZ", "XYZ", "XYZ"}, {"AXYZ", "XYZ", "XYZ"}, {"N01", "", "XYZ"}, {"A", "", ""}};
    for (const auto& c : cases) {
        m_replies = {framed(c.reply)};
        EXPECT_EQ(m_link.Polling(0, true), c.result) << c.reply.constData();
        EXPECT_EQ(m_link.AutoScanReceive(), c.stored) << c.reply.constData();
    }
    // Only the mark and the comma right after it are removed; the comma inside the text stays.
    m_replies = {framed("A,1234,V1.05")};
    EXPECT_EQ(m_link.GetVersion(), "1234,V1.05");
    EXPECT_EQ(m_frames.back(), "V");
    m_replies = {framed("A")};
    m_link.Polling(0x1F, false);
    EXPECT_EQ(m_frames.back(), "D1F");
}

// Answers each dump request with the image at the front of m_images. The last image is never
// removed, so one entry serves every further request. A test whose dump sends a request must fill
// the queue first, since front() needs an entry.
class DumpTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        m_peer.respond = [this](const QByteArray& f) {
            if (f != QByteArray("\x02\x59\r"))
                return QByteArray();
            QByteArray image = m_images.front();
            if (m_images.size() > 1)
                m_images.pop_front();
            return image;
        };
    }
    std::deque<QByteArray> m_images;
};

// Builds a 512-byte image whose values wrap at 256. With seed 5, index 10 holds 53 and index 20
// holds 103, so zeros put there are real differences.
QByteArray pattern(int seed) {
    QByteArray b(512, '\0');
    for (int i = 0; i < 512; ++i)
        b[i] = static_cast<char>(i * seed + 3);
    return b;
}

TEST_F(DumpTest, TwoAgreeingReadsGiveTheImage) {
    m_images = {pattern(5)};
    QSignalSpy progress(&m_link, &ucCOMM::OnDumpWait);
    QByteArray buffer(512, '\0');
    EXPECT_TRUE(m_link.Dump(buffer));
    EXPECT_EQ(buffer, pattern(5));
    // A single successful dump asks for the image twice, to compare the two reads.
    EXPECT_EQ(m_peer.received(), QByteArray("\x02\x59\r\x02\x59\r"));
}

// Unless a handler sets allow, the comparison ends at the first difference, so only offset 10 is
// reported. When each one is allowed, it goes on to 20 and the dump succeeds.
TEST_F(DumpTest, ADifferenceFailsUnlessAllowed) {
    QByteArray second = pattern(5);
    second[10] = 0;
    second[20] = 0;
    m_images = {pattern(5), second};
    QByteArray buffer(512, '\0');
    std::vector<qint32> offsets;
    auto c = QObject::connect(&m_link, &ucCOMM::OnDumpDifference,
                              [&](qint32 at, bool&) { offsets.push_back(at); });
    EXPECT_FALSE(m_link.Dump(buffer));
    EXPECT_EQ(buffer, pattern(5)); // the first read is kept
    EXPECT_EQ(offsets, std::vector<qint32>{10});
    // Left connected, this handler would record every offset of the second dump a second time.
    QObject::disconnect(c);

    // The first dump used up the front image, so the differing pair has to be queued again.
    m_images = {pattern(5), second};
    offsets.clear();
    QObject::connect(&m_link, &ucCOMM::OnDumpDifference, [&](qint32 at, bool& allow) {
        offsets.push_back(at);
        allow = true;
    });
    EXPECT_TRUE(m_link.Dump(buffer));
    EXPECT_EQ(offsets, (std::vector<qint32>{10, 20}));
}

TEST_F(DumpTest, EmptyBufferSendsNothing) {
    QByteArray empty;
    EXPECT_FALSE(m_link.Dump(empty));
    // Gives a request sent by mistake time to reach the peer before the check.
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(m_peer.received().isEmpty());
}

// The dump's wait on a hand-set clock: the image's bytes come at set moments of it.
class DumpWaitTest : public ScriptedLinkFixture {};

TEST_F(DumpWaitTest, AStalledImageFailsAfterHalfASecondOfSilence) {
    const quint32 start = clock().now;
    // Waits for the real request to arrive, then delivers 100 of the 512 bytes at the start
    // moment; nothing follows, so the silence runs from there.
    clock().at(start, [this] {
        ASSERT_TRUE(waitFor([this] { return m_peer.received() == "\x02Y\r"; }));
        deliver(pattern(5).left(100));
    });
    QSignalSpy progress(&m_link, &ucCOMM::OnDumpWait);
    QByteArray buffer(512, '\0');
    EXPECT_FALSE(m_link.Dump(buffer));
    EXPECT_EQ(clock().now - start, 500u);
    EXPECT_EQ(m_peer.received(), "\x02Y\r") << "no second request after a stalled image";
    // Progress about every 128 ms, in rising order.
    ASSERT_EQ(progress.count(), 3);
    // Reports 128 ms apart would fall at 128, 256 and 384; a fourth at 512 would come after the
    // failure at 500, hence three.
    int previous = 0;
    for (const auto& report : progress) {
        const int elapsed = report[0].toInt();
        EXPECT_GE(elapsed - previous, 128) << elapsed;
        EXPECT_LT(elapsed - previous, 256) << elapsed;
        previous = elapsed;
    }
}

// The pause between register attempts, on a hand-set clock.
class RetryPauseTest : public LinkFixture {
protected:
    // Hands the fixture a TestClock, which is what makes the cast in clock() valid.
    RetryPauseTest() : LinkFixture(std::make_shared<TestClock>()) {}
    TestClock& clock() { return static_cast<TestClock&>(*m_clock); }
};

TEST_F(RetryPauseTest, GetRegisterPauses50MsAfterEachFailedAttempt) {
    open();
    std::vector<size_t> pausesAtMessage;
    // Notes how many pauses had already been taken when each message came, which shows the order
    // of the two.
    QObject::connect(&m_link, &ucCOMM::OnError,
                     [&](const QByteArray&) { pausesAtMessage.push_back(clock().sleeps.size()); });
    quint8 value = 0;
    EXPECT_FALSE(m_link.GetRegister(209, value)); // nobody answers
    EXPECT_EQ(clock().sleeps, (std::vector<quint32>{50, 50, 50}));
    // Each message comes before its pause.
    EXPECT_EQ(pausesAtMessage, (std::vector<size_t>{0, 1, 2}));
}
} // namespace

// A silent reader: the retries of one register read follow each other without a quiet period
// (a late answer to the same read answers the retry too); the next, other command waits until
// the owed replies are given up, 3 s after the last sign of the reader, and then, the replies
// being out of step, for a quiet line before the version question that finds them in step.
TEST_F(RetryPauseTest, OnlyAnotherCommandWaitsOutTheOwedReplies) {
    open();
    m_link.CommandInterval = 0;
    quint8 value = 0;
    const quint32 start = clock().now;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    // Three waits of 500 ms and three pauses of 50 ms make 1650 ms.
    EXPECT_EQ(clock().now - start, 3 * 500u + 3 * 50u);
    // The last attempt is followed by its own 50 ms pause, so the miss itself lies at 1600 ms.
    const quint32 lastMiss = clock().now - 50;
    // Removes the three register reads from the log, leaving only what the next command causes.
    m_peer.clearReceived();
    m_link.SendVexaCMD("D", false, false, 0);
    // Two rounds, each a quiet line and an unanswered version question.
    EXPECT_EQ(m_peer.received(), QByteArray("\x02V\r").repeated(2));
    EXPECT_GE(clock().now - lastMiss, 3000u + 2 * (700u + 500u));
    // The lower bound is 3000 + 2 * 1200 = 5400 ms after the last miss; the 200 ms on top leave
    // room for the steps in which the clock moves.
    EXPECT_LT(clock().now - lastMiss, 3000u + 2 * (700u + 500u) + 200u);
}
