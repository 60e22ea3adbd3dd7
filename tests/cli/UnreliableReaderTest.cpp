// tkl482ctl against a reader that answers late or keeps a worn cell: a read fails or gives
// exactly what the reader holds; a write it did not keep ends NG naming the register.
#include "CtlProcess.h"
#include "Frames.h"
#include "SimProcess.h"

#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using tkl482::test::SimProcess;

namespace {
using CtlRun = tkl482::test::CtlResult;

class UnreliableReaderTest : public ::testing::Test, public tkl482::test::CtlHome {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.start()) << m_sim.errorText().toStdString();
        // Texts that end where a shifted read would show it.
        ASSERT_TRUE(m_sim.ok("set 160 4142434400"));
        ASSERT_TRUE(m_sim.ok("set 256 4775657374FF"));
        ASSERT_TRUE(m_sim.ok("set 0 011A2B3C4D000000"));
    }
    CtlRun ctl(const QStringList& args) const {
        return CtlHome::ctl(args + QStringList{"--port", "COM1", "--baud", "19200"},
                            "COM1=" + m_sim.linkPath());
    }
    QByteArray readFile(const QString& name) const { return contents(file(name)); }
    // Nothing of one run reaches the next: the reader drops the replies it still owes, and what
    // it has sent already waits no longer on the line.
    void settle() {
        ASSERT_TRUE(m_sim.ok("power-cycle"));
        const int fd =
            ::open(QFile::encodeName(m_sim.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }

    SimProcess m_sim;
};

TEST_F(UnreliableReaderTest, ALateReplyNeverShiftsAValue) {
    CtlRun r = ctl({"read", "--full", "-q", "-o", file("truth.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray truth = readFile("truth.txt");
    ASSERT_TRUE(truth.contains("[1K ]") && truth.contains("Guest")) << truth.constData();

    // Each row says how it must end: exact when a retry still gets the late reply (the owed
    // reply is then discarded, not taken for the next register's), NG when the reply comes after
    // every retry or the reader is always slower than the reply window.
    struct Case {
        const char* on;
        const char* off;
        bool full;
        bool exact;
    };
    const Case cases[] = {
        {"slow-reply 1100 20", "slow-reply off", true, true},
        {"slow-reply 1500 20", "slow-reply off", true, true},
        {"slow-reply 2500 20", "slow-reply off", true, false},
        {"slow-reply 1100 3", "slow-reply off", false, true},
        {"busy-ms 1000", "busy-ms 0", true, false},
        {"busy-ms 1500", "busy-ms 0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_TRUE(m_sim.ok(c.on));
        QFile::remove(file("read.txt"));
        QStringList args{"read", "-q", "-o", file("read.txt")};
        if (c.full)
            args << "--full";
        r = ctl(args);
        ASSERT_TRUE(m_sim.ok(c.off));
        settle();
        if (c.exact) {
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_EQ(readFile("read.txt"), truth);
        } else {
            // Nothing is given as the reader's settings.
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_FALSE(QFile::exists(file("read.txt")));
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        }
    }
}

// A reply so late that two are owed, then a pause longer than the link waits for them, then
// the backlog: the link gives the owed replies up, brings the replies back in step before it
// takes any further value, and the read is exact (or NG), never shifted.
TEST_F(UnreliableReaderTest, APauseLongerThanTheLimitNeverShiftsAValue) {
    CtlRun r = ctl({"read", "--full", "-q", "-o", file("truth.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray truth = readFile("truth.txt");
    struct Case {
        const char* on;
        bool full;
    };
    // Identify asks D, D, V, V; a full read then V, V, D, D and each register twice (answers 8
    // and 9 for the first): an odd answer from 9 on is the second read of a register, so the
    // next command, another register's read, is the one that meets the owed replies.
    const Case cases[] = {
        {"slow-reply 1500 21 3500", true},
        {"slow-reply 1500 61 3500", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        ASSERT_TRUE(m_sim.ok(c.on));
        QFile::remove(file("read.txt"));
        QStringList args{"read", "-q", "-o", file("read.txt")};
        if (c.full)
            args << "--full";
        r = ctl(args);
        ASSERT_TRUE(m_sim.ok("slow-reply off"));
        settle();
        if (r.exitCode == 0) {
            EXPECT_EQ(readFile("read.txt"), truth);
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_FALSE(QFile::exists(file("read.txt")));
        }
        // The link found the replies in step again and finished the read.
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    }
}

TEST_F(UnreliableReaderTest, AWriteTheReaderDidNotKeepEndsNgNamingTheRegister) {
    // The first string-table entry's type: the factory file empties the entry (FF).
    ASSERT_TRUE(m_sim.ok("stuck-byte 0 01"));
    for (const char* mode : {"", "--full"}) {
        SCOPED_TRACE(mode);
        QStringList args{"default"};
        if (*mode)
            args << mode;
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(" - ReadBack - Reg=0 holds 01, expected FF"))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains("ReadBack NG")) << r.err.constData();
    }
}
// With dumps that never agree the read-back asks register by register, and still finds the
// worn cell: no dump is no excuse for a claim.
TEST_F(UnreliableReaderTest, AWornCellIsFoundRegisterByRegisterWhenTheDumpsDisagree) {
    ASSERT_TRUE(m_sim.ok("stuck-byte 0 01"));
    ASSERT_TRUE(m_sim.ok("dump-differ on"));
    for (const char* mode : {"", "--full"}) {
        SCOPED_TRACE(mode);
        QStringList args{"default"};
        if (*mode)
            args << mode;
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(" - ReadBack - Reg=0 holds 01, expected FF"))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains("ReadBack NG")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("ReadBack OK")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Write Default Info OK")) << r.err.constData();
    }
}
} // namespace

// The identity and the card answer carry no checksum: each is believed only once two asked in
// a row agree, never with an answer left from earlier. One late answer, to any of the questions,
// followed at once by the next run: each run ends exact or fails, never names another reader or
// card.
TEST_F(UnreliableReaderTest, ALateIdentityOrCardAnswerIsNeverBelieved) {
    ASSERT_TRUE(m_sim.ok("card 01 0A1B2C3D"));
    for (const char* command : {"scan", "card"}) {
        SCOPED_TRACE(command);
        const CtlRun truth = ctl({command});
        ASSERT_EQ(truth.exitCode, 0) << truth.err.constData();
        for (int after = 0; after < 7; ++after) {
            SCOPED_TRACE(after);
            ASSERT_TRUE(m_sim.ok("slow-reply 700 " + QByteArray::number(after)));
            const CtlRun first = ctl({command});
            const CtlRun second = ctl({command});
            for (const CtlRun& r : {first, second}) {
                if (r.exitCode == 0)
                    EXPECT_EQ(r.out, truth.out);
                else
                    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            }
            // The run the late answer fell into still gets it right.
            EXPECT_EQ(first.exitCode, 0) << first.err.constData();
            ASSERT_TRUE(m_sim.ok("slow-reply off"));
            settle();
        }
    }
}

// The far end of a pseudo-terminal played on a thread of the test, for a reader whose answers
// no virtual reader option gives: each complete frame the program sends is answered with what
// answer() returns for it (nothing for an empty answer).
class ScriptedReader {
public:
    explicit ScriptedReader(std::function<QByteArray(const QByteArray&)> answer)
        : m_answer(std::move(answer)) {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_device = QString::fromLocal8Bit(name);
        // Raw from the start: with the default echo the program would read its own frames.
        termios settings{};
        if (::tcgetattr(m_slave, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_slave, TCSANOW, &settings);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedReader() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    QString device() const { return m_device; }
    // The frames the program sent, in order (read once the program has ended).
    QList<QByteArray> frames() const { return m_frames; }

private:
    void run() {
        QByteArray pending;
        while (!m_stop) {
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0 || !(entry.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, n);
            for (qsizetype end = pending.indexOf('\r'); end >= 0; end = pending.indexOf('\r')) {
                const qsizetype start = pending.lastIndexOf('\x02', end);
                const QByteArray text =
                    start < 0 ? QByteArray() : pending.mid(start + 1, end - start - 1);
                pending.remove(0, end + 1);
                if (start < 0)
                    continue;
                m_frames.append(text);
                const QByteArray reply = m_answer(text);
                if (!reply.isEmpty() && ::write(m_master, reply.constData(), reply.size()) < 0)
                    return;
            }
        }
    }

    std::function<QByteArray(const QByteArray&)> m_answer;
    int m_master = -1;
    int m_slave = -1; // kept open so that the line stays up between the program's runs
    QString m_device;
    std::atomic<bool> m_stop{false};
    QList<QByteArray> m_frames;
    std::thread m_thread;
};

// Within one run, one polling answer naming another product among the right ones is outvoted:
// the identity counts only once two asked in a row agree.
TEST(UnreliableIdentityTest, OneOtherProductAnswerAmongTheRightOnesIsOutvoted) {
    using tkl482::test::framed;
    // The first identity question of a run and the second.
    for (int odd = 1; odd <= 2; ++odd) {
        SCOPED_TRACE(odd);
        std::atomic<int> polls{0};
        ScriptedReader reader([&](const QByteArray& text) -> QByteArray {
            if (text.startsWith('D'))
                return framed(++polls == odd ? "A,ABC-100,00" : "A,TKL-482,00");
            if (text == "V")
                return framed("A,ROM-T1253,V1.01R5");
            return {};
        });
        ASSERT_FALSE(reader.device().isEmpty());
        const tkl482::test::CtlHome home;
        const CtlRun r = home.ctl({"scan", "-q", "--port", "COM1", "--baud", "19200"},
                                  "COM1=" + reader.device());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("Product Name: TKL-482\n"))
            << "answer " << odd << " named another product: " << r.out.constData()
            << r.err.constData();
        EXPECT_FALSE(r.err.contains("ABC-100")) << r.err.constData();
        EXPECT_GT(polls, odd);
    }
}

// Under line noise the card and the identity come out exact or not at all.
TEST_F(UnreliableReaderTest, UnderNoiseTheIdentityAndCardAreExactOrRefused) {
    ASSERT_TRUE(m_sim.ok("card 05 0011223344"));
    const CtlRun scanTruth = ctl({"scan"});
    const CtlRun cardTruth = ctl({"card"});
    ASSERT_EQ(cardTruth.out, "EM125K 0011223344\n");
    int exact = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(m_sim.ok("noise 0.01 " + QByteArray::number(seed)));
        for (const CtlRun* truth : {&scanTruth, &cardTruth}) {
            const CtlRun r = ctl({truth == &scanTruth ? "scan" : "card"});
            if (r.exitCode == 0) {
                EXPECT_EQ(r.out, truth->out);
                ++exact;
            } else {
                EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            }
        }
        ASSERT_TRUE(m_sim.ok("noise off"));
        settle();
    }
    // Most runs still get through.
    EXPECT_GE(exact, 12);
}

// A write that ends NG on a reader that still answers is tried again (--retries, default 2) as a
// Quick write of what still differs; OK only when the read-back finds the file's settings.
TEST_F(UnreliableReaderTest, AFailedWriteIsTriedAgainAsAWhole) {
    ASSERT_EQ(ctl({"read", "-q", "-o", file("wanted.txt")}).exitCode, 0);
    const QString held = m_sim.ok("get 210").value_or(QString());
    ASSERT_EQ(held.size(), 2);
    // The reader holds another language than the file: the write has a register to change.
    const QString other = held == "01" ? "02" : "01";
    // Every register write is refused three times in a row: one whole try fails.
    struct Case {
        QStringList extra;
        int exitCode;
    };
    const Case cases[] = {{{}, 0}, {{"--retries", "0"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        ASSERT_TRUE(m_sim.ok("set 210 " + other));
        ASSERT_TRUE(m_sim.ok("nak-write 3"));
        const CtlRun r = ctl(QStringList{"write", file("wanted.txt")} + c.extra);
        ASSERT_TRUE(m_sim.ok("nak-write off"));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_EQ(m_sim.ok("get 210"), c.exitCode == 0 ? held : other);
        if (c.exitCode == 0) {
            EXPECT_TRUE(
                r.err.contains("Write NG - trying again, writing what still differs (1 of 2)"))
                << r.err.constData();
            EXPECT_TRUE(r.err.contains("Write OK")) << r.err.constData();
        }
        settle();
    }
    EXPECT_EQ(ctl({"write", file("wanted.txt"), "--retries", "x"}).exitCode, 2);
}
