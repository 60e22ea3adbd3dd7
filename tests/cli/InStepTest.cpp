// tkl482ctl against a reader paced as a line is, at the edges of what one run controls: replies
// an earlier run left owed, bytes ahead of an image, a device that keeps sending. Every run ends
// exact or NG, never with a wrong value and OK.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {
using CtlRun = tkl482::test::CtlResult;

class InStepTest : public ::testing::Test, public tkl482::test::CtlHome {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.start({"--pace"})) << m_sim.errorText().toStdString();
        // Settings that show where a shifted image or a shifted answer would put them.
        ASSERT_TRUE(m_sim.ok("set 160 4142434400"));
        ASSERT_TRUE(m_sim.ok("set 256 4775657374FF"));
        ASSERT_TRUE(m_sim.ok("set 0 011A2B3C4D000000"));
        ASSERT_TRUE(m_sim.ok("set 211 02"));
        const CtlRun r = ctl({"read", "--full", "-q", "-o", file("truth.txt")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        m_truth = contents(file("truth.txt"));
        ASSERT_TRUE(m_truth.contains("Guest")) << m_truth.constData();
        m_image = QByteArray::fromHex(m_sim.ok("get 0 512").value_or(QString()).toLatin1());
        ASSERT_EQ(m_image.size(), 512);
    }
    QString ports() const { return "COM1=" + m_sim.linkPath(); }
    CtlRun ctl(const QStringList& args) const { return CtlHome::ctl(args, ports()); }

    // The run ended exact (exit 0 and the truth in the file) or NG (exit 1, nothing written).
    void expectExactOrNg(const CtlRun& r, const QString& name, const QByteArray& truth) const {
        if (r.exitCode == 0) {
            EXPECT_EQ(contents(file(name)), truth) << r.err.constData();
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_FALSE(r.err.contains(" OK\n") && r.err.endsWith("OK\n")) << r.err.constData();
        }
    }

    SimProcess m_sim;
    QByteArray m_truth;
    QByteArray m_image;
};

struct OwedCase {
    const char* fault;    // makes the first run give up
    const char* faultOff; // before the second run
    QStringList first;
    int gapMs;
    QStringList second; // writes -o out.txt
};
const QStringList kPort{"--port", "COM1"};

class OwedRepliesTest : public InStepTest {
protected:
    // Each first run leaves replies owed; the second, a moment later, ends exact or NG, and so
    // does a scan after it. Returns how many second runs ended exact.
    int run(const std::vector<OwedCase>& cases) {
        int exact = 0;
        for (const OwedCase& c : cases) {
            SCOPED_TRACE(std::string(c.fault) + " then " + c.second.join(' ').toStdString());
            EXPECT_TRUE(m_sim.ok(c.fault));
            const CtlRun first = ctl(c.first);
            EXPECT_NE(first.exitCode, -1);
            EXPECT_TRUE(m_sim.ok(c.faultOff));
            QThread::msleep(c.gapMs);
            QFile::remove(file("out.txt"));
            const CtlRun second = ctl(c.second + QStringList{"-o", file("out.txt")});
            expectExactOrNg(second, "out.txt", m_truth);
            exact += second.exitCode == 0 ? 1 : 0;
            // A scan's identity is the reader's or none.
            const CtlRun scan = ctl({"scan", "--port", "COM1"});
            if (scan.exitCode == 0) {
                EXPECT_TRUE(scan.out.contains("Firmware Serial Number: ROM-T1253"))
                    << scan.out.data();
                EXPECT_TRUE(scan.out.contains("Firmware Version: V1.01R5")) << scan.out.data();
            }
        }
        return exact;
    }
};

// A run gives up on a reply that comes late and exits with it (and its retries) owed; the next
// run starts a moment later. The owed replies come while it runs, answered in turn.
TEST_F(OwedRepliesTest, RepliesOwedByAnEarlierRunAreNoAnswer) {
    const int exact = run({
        {"slow-reply 2500", "slow-reply off", QStringList{"scan", "-q"} + kPort, 100,
         QStringList{"read", "-q"} + kPort},
        {"slow-reply 2500", "slow-reply off", QStringList{"scan", "-q"} + kPort, 400,
         QStringList{"read", "-q"}},
        {"slow-reply 2500 2", "slow-reply off", QStringList{"read", "-q"} + kPort, 200,
         QStringList{"read", "-q", "--full"} + kPort},
    });
    // Once the owed replies are in, the reader is reached again.
    EXPECT_GE(exact, 2);
}

// Several replies owed at once: a busy reader answers each command in turn, long after the run
// that sent them has gone, in a burst once it is free.
TEST_F(OwedRepliesTest, SeveralRepliesOwedAtOnceAreNoAnswer) {
    const int exact = run({
        {"busy-ms 700", "busy-ms 0", QStringList{"read", "-q"} + kPort, 100,
         QStringList{"read", "-q"} + kPort},
        {"busy-ms 1200", "busy-ms 0", QStringList{"scan", "-q"} + kPort, 300,
         QStringList{"read", "-q"}},
        {"busy-ms 400", "busy-ms 0", QStringList{"read", "-q"} + kPort, 0,
         QStringList{"read", "-q"}},
    });
    EXPECT_GE(exact, 1);
}

// A run killed while the reader still works on its commands leaves them owed, and says nothing.
TEST_F(InStepTest, ARunKilledMidwayLeavesNothingTheNextTakesForAnAnswer) {
    ASSERT_TRUE(m_sim.ok("busy-ms 300"));
    QProcess killed;
    killed.setProcessEnvironment(environment(ports()));
    killed.start(TKL482CTL_PROGRAM, {"read", "--full", "-q", "--port", "COM1"});
    ASSERT_TRUE(killed.waitForStarted());
    QThread::msleep(1500);
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(m_sim.ok("busy-ms 0"));
    const CtlRun r = ctl({"read", "-q", "--port", "COM1", "-o", file("out.txt")});
    expectExactOrNg(r, "out.txt", m_truth);
    const CtlRun d = ctl({"dump", "-q", "--port", "COM1", "-o", file("dump.bin")});
    expectExactOrNg(d, "dump.bin", m_image);
}

// A card line (CR only, LF only, no end) or one stray byte ahead of both images of a Quick read,
// or ahead of every image.
TEST_F(InStepTest, BytesAheadOfAnImageAreNeverBelieved) {
    struct Case {
        const char* lead;
        bool everyImage;
    };
    const Case cases[] = {{"30413142324333440D", false},
                          {"30413142324333440A", false},
                          {"3041314232433344", false},
                          {"41", false},
                          {"0D0A", false},
                          {"41", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lead) + (c.everyImage ? " before every image" : ""));
        const QString count = c.everyImage ? "on" : "2";
        ASSERT_TRUE(m_sim.ok(QStringLiteral("lead %1 %2").arg(c.lead, count)));
        QFile::remove(file("out.txt"));
        const CtlRun r = ctl({"read", "-q", "--port", "COM1", "-o", file("out.txt")});
        // Register by register when no image can be had: exact either way.
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        expectExactOrNg(r, "out.txt", m_truth);
        ASSERT_TRUE(m_sim.ok(QStringLiteral("lead %1 %2").arg(c.lead, count)));
        QFile::remove(file("dump.bin"));
        const CtlRun d = ctl({"dump", "-q", "--port", "COM1", "-o", file("dump.bin")});
        expectExactOrNg(d, "dump.bin", m_image);
        ASSERT_TRUE(m_sim.ok("lead off"));
    }
}

// A device that answers the polling as a TKL482 and then streams a byte without end: NG naming
// it, within a bounded time, whichever way the port is reached.
TEST_F(InStepTest, ADeviceThatKeepsSendingEndsNgSayingSo) {
    for (const char* byte : {"41", "00"}) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(byte) + (named ? " --port" : " scan"));
            ASSERT_TRUE(m_sim.ok("power-cycle"));
            ASSERT_TRUE(m_sim.ok(QStringLiteral("flood-after-d %1").arg(byte)));
            QStringList args{"read", "-q", "-o", file("out.txt")};
            if (named)
                args << "--port"
                     << "COM1";
            QFile::remove(file("out.txt"));
            QElapsedTimer took;
            took.start();
            const CtlRun r = ctl(args);
            EXPECT_LT(took.elapsed(), 20000);
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_TRUE(r.err.contains("COM1") && r.err.contains(": the device keeps sending"))
                << r.err.constData();
            EXPECT_FALSE(QFile::exists(file("out.txt")));
            ASSERT_TRUE(m_sim.ok("flood-after-d off"));
        }
    }
    ASSERT_TRUE(m_sim.ok("power-cycle"));
    const CtlRun r = ctl({"read", "-q", "--port", "COM1", "-o", file("out.txt")});
    expectExactOrNg(r, "out.txt", m_truth);
}

// A device that answers the polling without the product's fields is named by what it sent.
TEST_F(InStepTest, ADeviceIsNamedByWhatItSent) {
    ASSERT_TRUE(m_sim.ok("product ABC-100"));
    for (const QStringList& args :
         {QStringList{"read", "-q", "--port", "COM1"}, QStringList{"read", "-q"}}) {
        const CtlRun r = ctl(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("COM1: ABC-100 is not a TKL482")) << r.err.constData();
    }
}

// A Quick read of a reader just found takes its identity from the exchange that found it: the
// polling twice, the version twice, two images.
TEST_F(InStepTest, AQuickReadRightAfterFindingTheReaderSendsSixFrames) {
    for (const QStringList& args :
         {QStringList{"read", "-q", "--port", "COM1"}, QStringList{"read", "-q"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ASSERT_TRUE(m_sim.resetLog());
        const CtlRun r = ctl(args + QStringList{"-o", file("out.txt")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(contents(file("out.txt")), m_truth);
        EXPECT_TRUE(m_sim.ok("counters").value_or(QString()).startsWith("frames=6 "))
            << m_sim.ok("counters").value_or(QString()).toStdString();
    }
}

} // namespace
