// The reader's command set against a scripted reader.
#include "LinkFixture.h"

#include <deque>

namespace {
QByteArray frame(const QByteArray& text) {
    return '\x02' + text + '\r';
}

QByteArray withChecksum(const QByteArray& text) {
    quint32 sum = 0;
    for (const char c : text)
        sum += static_cast<quint8>(c);
    return text + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}

class CommandsTest : public LinkFixture {
protected:
    void SetUp() override {
        open();
        m_link.setVexaTimeout(200); // keeps the silent-reader cases short
        m_peer.respond = [this](const QByteArray& f) {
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
    const Case cases[] = {{209, "BD1"}, {5, "B05"}, {300, "B012C"}, {511, "B01FF"}};
    for (const auto& c : cases) {
        m_frames.clear();
        m_replies = {frame(withChecksum("A07"))};
        quint8 value = 0;
        EXPECT_TRUE(m_link.GetRegister(c.addr, value));
        EXPECT_EQ(value, 7);
        EXPECT_EQ(m_frames, std::vector<QByteArray>{c.text});
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CommandsTest, GetRegisterDoesNotRetryAnErrorReply) {
    m_replies = {frame(withChecksum("N01"))};
    quint8 value = 42;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"GetRegister - Reg=209, Err=N01"});
}

TEST_F(CommandsTest, SilentReaderGivesThreeMessages) {
    quint8 value = 42;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(m_frames.size(), 3u);
    EXPECT_EQ(m_errors, std::vector<QByteArray>(3, "GetRegister - Reg=209, Err="));
    m_errors.clear();
    EXPECT_FALSE(m_link.SetRegister(209, 6));
    EXPECT_EQ(m_errors, std::vector<QByteArray>(3, "SetRegister - Reg=209, Err=Timeout"));
}

TEST_F(CommandsTest, BadChecksumIsRetriedLikeSilence) {
    m_replies = {frame("A07A9"), frame(withChecksum("A07"))};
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
        {"wrong checksum", frame("A07A9")},
        {"answer of the version command", frame(withChecksum("A1234,V1.00"))},
        {"value that is not hex", frame(withChecksum("AZZ"))},
        {"one digit", frame(withChecksum("A7"))},
        {"no value", frame(withChecksum("A"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frames.clear();
        m_errors.clear();
        m_replies = {c.reply, c.reply, c.reply};
        quint8 value = 42;
        EXPECT_FALSE(m_link.GetRegister(209, value));
        EXPECT_EQ(value, 42);
        EXPECT_EQ(m_frames.size(), 3u);
        EXPECT_EQ(m_errors.size(), 3u);
        waitFor([] { return false; }, 30); // lets a partial answer's rest go by
    }
}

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
        {"accepted", {frame("A")}, true, 1, {}},
        {"N07 retried once", {frame("N07"), frame("A")}, true, 2, {n07}},
        {"N07 twice", {frame("N07"), frame("N07")}, false, 2, {n07, n07}},
        {"N01 not retried", {frame("N01")}, false, 1, {"SetRegister - Reg=209, Err=N01"}},
        {"longer A is no answer",
         {frame("AB"), frame("A")},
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
    EXPECT_EQ(m_frames.front(), "CD1,064A");
}

TEST_F(CommandsTest, GetRegisterExStopsAskingAtTheTerminator) {
    for (const char* v : {"A41", "A42", "A43", "AFF"})
        m_replies.push_back(frame(withChecksum(v)));
    QByteArray values(17, '\x55');
    EXPECT_TRUE(m_link.GetRegisterEx(16, values, 16, 1, true));
    EXPECT_EQ(m_frames.size(), 4u);
    EXPECT_EQ(values, QByteArray("\x55"
                                 "ABC\xFF") +
                          QByteArray(12, '\0'));
}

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
        m_replies.clear();
        for (const QByteArray& v : {QByteArray("A41"), QByteArray("A42"), c.third,
                                    QByteArray("A43"), QByteArray("A44"), QByteArray("A45")})
            m_replies.push_back(frame(withChecksum(v)));
        QByteArray values(6, '\x55');
        EXPECT_TRUE(m_link.GetRegisterEx(48, values, -1, 0, c.terminal)) << c.name;
        EXPECT_EQ(m_frames.size(), c.reads) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST_F(CommandsTest, GetRegisterExKeepsWhatWasReadBeforeAFailure) {
    m_replies = {frame(withChecksum("A41")), frame(withChecksum("N01"))};
    QByteArray values(4, '\x55');
    EXPECT_FALSE(m_link.GetRegisterEx(16, values));
    EXPECT_EQ(values, QByteArray("A\x55\x55\x55"));
}

TEST_F(CommandsTest, SetRegisterExWritesTheTerminatorAndStops) {
    m_replies = {frame("A"), frame("A"), frame("A"), frame("A")};
    EXPECT_TRUE(m_link.SetRegisterEx(32, QByteArray("AB\0X", 4), -1, 0, true));
    EXPECT_EQ(m_frames, (std::vector<QByteArray>{withChecksum("C20,41"), withChecksum("C21,42"),
                                                 withChecksum("C22,00")}));
}

TEST_F(CommandsTest, BlockRoutinesRefuseEmptyAndOutOfRangeRequests) {
    QByteArray values(4, '\0');
    EXPECT_FALSE(m_link.GetRegisterEx(0, values, 0));
    EXPECT_FALSE(m_link.SetRegisterEx(0, values, 0));
    EXPECT_FALSE(m_link.GetRegisterEx(0, values, 2, 4));
    EXPECT_TRUE(m_frames.empty());
}

TEST_F(CommandsTest, IdentityRepliesLoseTheirAcceptMark) {
    struct Case {
        QByteArray reply, result, stored;
    };
    const Case cases[] = {
        {"A,XYZ", "XYZ", "XYZ"}, {"AXYZ", "XYZ", "XYZ"}, {"N01", "", "XYZ"}, {"A", "", ""}};
    for (const auto& c : cases) {
        m_replies = {frame(c.reply)};
        EXPECT_EQ(m_link.Polling(0, true), c.result) << c.reply.constData();
        EXPECT_EQ(m_link.AutoScanReceive(), c.stored) << c.reply.constData();
    }
    m_replies = {frame("A,1234,V1.05")};
    EXPECT_EQ(m_link.GetVersion(), "1234,V1.05");
    EXPECT_EQ(m_frames.back(), "V");
    m_replies = {frame("A")};
    m_link.Polling(0x1F, false);
    EXPECT_EQ(m_frames.back(), "D1F");
}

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
    EXPECT_EQ(m_peer.received(), QByteArray("\x02\x59\r\x02\x59\r"));
}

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
    QObject::disconnect(c);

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
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(m_peer.received().isEmpty());
}

TEST_F(DumpTest, AStalledImageFailsAfterHalfASecondOfSilence) {
    m_images = {pattern(5).left(100)};
    QSignalSpy progress(&m_link, &ucCOMM::OnDumpWait);
    SystemTickSource real;
    const quint32 start = real.GetTickCount();
    QByteArray buffer(512, '\0');
    EXPECT_FALSE(m_link.Dump(buffer));
    const quint32 took = real.GetTickCount() - start;
    EXPECT_GE(took, 500u);
    EXPECT_LT(took, 5000u);
    // Progress about every 128 ms, in rising order (a loaded machine may skip some).
    ASSERT_GE(progress.count(), 2);
    EXPECT_LT(progress[0][0].toInt(), progress[1][0].toInt());
}
// The pause between register attempts, on a hand-set clock.
class RetryPauseTest : public LinkFixture {
protected:
    RetryPauseTest() : LinkFixture(std::make_shared<TestClock>()) {}
    TestClock& clock() { return static_cast<TestClock&>(*m_clock); }
};

TEST_F(RetryPauseTest, GetRegisterPauses50MsAfterEachFailedAttempt) {
    open();
    std::vector<size_t> pausesAtMessage;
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
// the owed replies can no longer come, 3 s after the last sign of the reader.
TEST_F(RetryPauseTest, OnlyAnotherCommandWaitsOutTheOwedReplies) {
    open();
    m_link.CommandInterval = 0;
    quint8 value = 0;
    const quint32 start = clock().now;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(clock().now - start, 3 * 500u + 3 * 50u);
    const quint32 lastMiss = clock().now - 50;
    m_peer.clearReceived();
    m_link.SendVexaCMD("V", false, false, 0);
    EXPECT_TRUE(waitFor([&] { return m_peer.received().endsWith("V\r"); }));
    EXPECT_GE(clock().now - lastMiss, 3000u);
    EXPECT_LT(clock().now - lastMiss, 3100u);
}
