// The link against the virtual reader: the command set and AutoScan as a reader sees them.
#include "ScanMemory.h"
#include "SimProcess.h"
#include "link/SettingsStore.h"
#include "link/ucCOMM.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using tkl482::test::ScopedPorts;
using tkl482::test::SimProcess;

namespace {

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.start({"--baud", "19200"})) << m_sim.errorText().toStdString();
        m_ports = std::make_unique<ScopedPorts>("COM1=" + m_sim.linkPath());
        m_link.setCommPort(1);
        m_link.setBaudRate(19200);
        m_link.setPortOpen(true);
        ASSERT_TRUE(m_link.PortOpen());
        // The reader is another process: its answers get a window a loaded machine keeps.
        m_link.setVexaTimeout(1000);
        QObject::connect(&m_link, &ucCOMM::OnError,
                         [this](const QByteArray& m) { m_errors.push_back(m); });
    }

    SimProcess m_sim;
    std::unique_ptr<ScopedPorts> m_ports;
    ucCOMM m_link;
    std::vector<QByteArray> m_errors;
};

TEST_F(SimLinkTest, RegistersRoundTrip) {
    EXPECT_TRUE(m_link.SetRegister(300, 0x5A));
    quint8 value = 0;
    EXPECT_TRUE(m_link.GetRegister(300, value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(m_sim.ok("get 300"), QString("5A"));
    EXPECT_EQ(m_sim.writes(), QList<int>{300});
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SimLinkTest, ARefusedWriteIsSentAgainABoundedNumberOfTimes) {
    ASSERT_TRUE(m_sim.ok("nak-write 1"));
    EXPECT_TRUE(m_link.SetRegister(209, 6));
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"SetRegister - Reg=209, Err=N07"});
    EXPECT_EQ(m_sim.ok("get 209"), QString("06"));

    m_errors.clear();
    ASSERT_TRUE(m_sim.ok("nak-write 3"));
    EXPECT_FALSE(m_link.SetRegister(209, 7));
    EXPECT_EQ(m_errors.size(), 3u);
    EXPECT_EQ(m_sim.ok("get 209"), QString("06"));
}

TEST_F(SimLinkTest, AnUnknownAddressIsNotRetried) {
    quint8 value = 1;
    EXPECT_FALSE(m_link.GetRegister(512, value));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].startsWith("GetRegister - Reg=512, Err=N"));
}

TEST_F(SimLinkTest, ASilentReaderGivesThreeMessages) {
    ASSERT_TRUE(m_sim.ok("silent on"));
    quint8 value = 1;
    EXPECT_FALSE(m_link.GetRegister(209, value));
    EXPECT_EQ(m_errors, std::vector<QByteArray>(3, "GetRegister - Reg=209, Err="));
}

// Cancel only ends the wait in progress and a register access then tries again; a stop ends
// the whole operation until it is cleared.
TEST_F(SimLinkTest, AStopEndsTheWholeOperationUntilCleared) {
    ASSERT_TRUE(m_sim.ok("silent on"));
    QTimer::singleShot(100, [this] { m_link.requestStop(); });
    QElapsedTimer clock;
    clock.start();
    QByteArray block(16, '\x11');
    EXPECT_FALSE(m_link.GetRegisterEx(0, block));
    // Without the stop: 16 registers, three 1 s attempts each, about 50 s.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"GetRegister - Reg=0, Err="});
    EXPECT_EQ(block, QByteArray(16, '\x11'));

    // Nothing more goes out while the stop holds.
    ASSERT_TRUE(m_sim.ok("silent off"));
    ASSERT_TRUE(m_sim.resetLog());
    QByteArray image(512, '\0');
    EXPECT_FALSE(m_link.Dump(image));
    EXPECT_FALSE(m_link.SetRegister(300, 1));
    EXPECT_TRUE(m_link.GetVersion().isEmpty());
    EXPECT_TRUE(m_sim.writes().isEmpty());

    m_link.clearStop();
    quint8 value = 0;
    EXPECT_TRUE(m_link.SetRegister(300, 0x22));
    EXPECT_TRUE(m_link.GetRegister(300, value));
    EXPECT_EQ(value, 0x22);
}

TEST_F(SimLinkTest, BadReplyChecksumsAreRetried) {
    ASSERT_TRUE(m_sim.ok("bad-checksum 1"));
    quint8 value = 1;
    EXPECT_TRUE(m_link.GetRegister(209, value));
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"GetRegister - Reg=209, Err="});
    EXPECT_FALSE(m_link.IsTimeout());
}

TEST_F(SimLinkTest, BlockRoutinesStopAtTheTerminator) {
    ASSERT_TRUE(m_link.SetRegisterEx(160, QByteArray("AB\xFFXY", 5), -1, 0, true));
    EXPECT_EQ(m_sim.writes(), (QList<int>{160, 161, 162}));
    ASSERT_TRUE(m_sim.resetLog());
    ASSERT_TRUE(m_sim.ok("counters"));
    QByteArray read(16, '\x55');
    ASSERT_TRUE(m_link.GetRegisterEx(160, read, -1, 0, true));
    EXPECT_EQ(read, QByteArray("AB\xFF", 3) + QByteArray(13, '\0'));
}

TEST_F(SimLinkTest, DumpsThatDifferFailWithTheFirstReadKept) {
    ASSERT_TRUE(m_sim.ok("set 0 0102030405060708090A0B0C"));
    ASSERT_TRUE(m_sim.ok("dump-differ 1 10"));
    QByteArray image(512, '\0');
    EXPECT_FALSE(m_link.Dump(image));
    EXPECT_EQ(image.left(12), QByteArray::fromHex("0102030405060708090A0B0C"));
    // Without the fault two reads agree.
    QByteArray again(512, '\0');
    EXPECT_TRUE(m_link.Dump(again));
    EXPECT_EQ(again, image);
}

TEST_F(SimLinkTest, IdentityAnswers) {
    ASSERT_TRUE(m_sim.ok("product TKL-482"));
    ASSERT_TRUE(m_sim.ok("rom-sn ROM-T1253"));
    ASSERT_TRUE(m_sim.ok("rom-version V1.01R5"));
    EXPECT_EQ(m_link.Polling(0, true), "TKL-482");
    EXPECT_EQ(m_link.GetVersion(), "ROM-T1253,V1.01R5");
}

// A reader that answers just past the 500 ms reply window: a late answer must never pass
// for the answer of a retry or of the next register.
TEST_F(SimLinkTest, ALateReplyIsNeverTakenForALaterCommandsAnswer) {
    m_link.setVexaTimeout(500);
    m_link.CommandInterval = 8;
    const QByteArray values = QByteArray::fromHex("112233");
    ASSERT_TRUE(m_sim.ok("set 160 112233"));
    for (const char* delay : {"550", "620"}) {
        ASSERT_TRUE(m_sim.ok(QString("reply-ms ") + delay));
        // Each read misses its first window; the late answer then answers a retry of it.
        for (int i = 0; i < values.size(); ++i) {
            quint8 value = 0;
            EXPECT_TRUE(m_link.GetRegister(160 + i, value)) << delay << " " << 160 + i;
            EXPECT_EQ(value, static_cast<quint8>(values[i])) << delay << " " << 160 + i;
        }
        // Quick again: nothing left over from the slow answers is taken either.
        ASSERT_TRUE(m_sim.ok("reply-ms 0"));
        for (int i = 0; i < values.size(); ++i) {
            quint8 value = 0;
            EXPECT_TRUE(m_link.GetRegister(160 + i, value)) << delay << " " << 160 + i;
            EXPECT_EQ(value, static_cast<quint8>(values[i])) << delay << " " << 160 + i;
        }
    }
}

// A reply that comes after its command gave up belongs to nobody: it is neither handed on as
// the reader's own line nor taken for the next command's answer. What the reader types itself
// goes on as before, also when it comes between commands.
TEST_F(SimLinkTest, ALateReplyIsDiscardedWhileTheReadersOwnLinesGoOn) {
    m_link.setVexaTimeout(500);
    m_link.setMSCommMode(false); // the reader's own lines come as characters and packets
    ASSERT_TRUE(m_sim.ok("slow-reply 800"));
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    QSignalSpy chars(&m_link, &ucCOMM::OnChar);
    EXPECT_EQ(m_link.SendVexaCMD("V"), "");
    EXPECT_TRUE(m_link.IsTimeout());
    EXPECT_EQ(m_link.Polling(0, true), "TKL-482,00");
    EXPECT_EQ(packets.count(), 0);
    EXPECT_EQ(chars.count(), 0);

    // The reader's bytes come from another process: the test waits for them to arrive, with a
    // deadline a loaded machine keeps, not for a while that may be too short.
    ASSERT_TRUE(m_sim.ok("send 31323334"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chars.count() >= 4; }, 10000));
    quint8 value = 0;
    EXPECT_TRUE(m_link.GetRegister(209, value));
    ASSERT_TRUE(m_sim.ok("send 0D0A"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return packets.count() >= 1; }, 10000));
    QByteArray typed;
    for (const auto& call : chars)
        typed += static_cast<char>(call[0].value<quint8>());
    EXPECT_EQ(typed, "1234\n");
    ASSERT_EQ(packets.count(), 1);
    EXPECT_EQ(packets[0][1].value<qint16>(), 13);
}

// A reader that answers its commands in turn, once or always later than the reply window: a
// register read fails or gives the register's own value, and once the reader is quick again
// every read gives its own value.
TEST_F(SimLinkTest, LateRepliesInTurnNeverShiftValues) {
    m_link.setVexaTimeout(500);
    m_link.CommandInterval = 8;
    const QByteArray values = QByteArray::fromHex("112233");
    ASSERT_TRUE(m_sim.ok("set 160 112233"));
    struct Fault {
        const char* on;
        const char* off;
        bool oneSlowAnswer; // then the second register's answer, its own, comes in time
    };
    const Fault faults[] = {
        {"slow-reply 1100", "slow-reply off", true}, {"slow-reply 1500", "slow-reply off", true},
        {"slow-reply 2500", "slow-reply off", true}, {"busy-ms 1000", "busy-ms 0", false},
        {"busy-ms 1500", "busy-ms 0", false},
    };
    constexpr quint8 kUntouched = 0xEE; // none of the values
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.on);
        ASSERT_TRUE(m_sim.ok(fault.on));
        for (int i = 0; i < 2; ++i) {
            quint8 value = kUntouched;
            const bool read = m_link.GetRegister(160 + i, value);
            EXPECT_EQ(value, read ? static_cast<quint8>(values[i]) : kUntouched) << 160 + i;
            if (i == 1 && fault.oneSlowAnswer) {
                EXPECT_TRUE(read) << "the late answers of the first read are waited out";
            }
        }
        ASSERT_TRUE(m_sim.ok(fault.off));
        for (int i = 0; i < values.size(); ++i) {
            quint8 value = 0;
            EXPECT_TRUE(m_link.GetRegister(160 + i, value)) << 160 + i;
            EXPECT_EQ(value, static_cast<quint8>(values[i])) << 160 + i;
        }
    }
}

class SimAutoScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        forgetLastReader();
        QObject::connect(&m_link, &ucCOMM::OnScan,
                         [this](const QByteArray& m) { m_scans.push_back(m); });
    }
    void TearDown() override { forgetLastReader(); }

    ucCOMM m_link;
    std::vector<QByteArray> m_scans;
};

TEST_F(SimAutoScanTest, FindsTheReaderAt9600OnTheSecondPortAndTriesItFirstNextTime) {
    SimProcess other({"--silent"});
    SimProcess reader({"--baud", "9600"});
    ASSERT_TRUE(other.isRunning() && reader.isRunning());
    ScopedPorts ports("COM2=" + other.linkPath() + ";COM4=" + reader.linkPath());
    const QByteArray speeds = "2400,4800,9600,14400,19200";
    ASSERT_TRUE(m_link.AutoScan("TKL*482*", true, speeds));
    EXPECT_EQ(m_link.CommPort(), 4);
    EXPECT_EQ(m_link.BaudRate(), 9600);
    EXPECT_TRUE(m_link.PortOpen());
    EXPECT_EQ(m_scans.back(), "Found a reader");

    m_link.setPortOpen(false);
    m_scans.clear();
    ASSERT_TRUE(reader.resetLog());
    ASSERT_TRUE(m_link.AutoScan("TKL*482*", true, speeds));
    EXPECT_EQ(m_scans, (std::vector<QByteArray>{"Scan COM4, BaudRate=9600", "Found a reader"}));
    EXPECT_EQ(reader.ok("counters").value_or("").section(' ', 0, 0), "frames=1");
}

TEST_F(SimAutoScanTest, NoReaderAnsweringTriesEveryCandidate) {
    SimProcess a({"--silent"});
    SimProcess b({"--silent"});
    ScopedPorts ports("COM1=" + a.linkPath() + ";COM2=" + b.linkPath());
    EXPECT_FALSE(m_link.AutoScan("TKL*482*", true, "9600"));
    EXPECT_EQ(m_scans.size(), 4u); // two ports, the last speed 19200 and 9600 on each
    EXPECT_FALSE(m_link.PortOpen());
}

TEST_F(SimAutoScanTest, CancelEndsTheScanAfterTheCurrentCandidate) {
    SimProcess a({"--silent"});
    SimProcess b({"--baud", "2400"});
    ScopedPorts ports("COM1=" + a.linkPath() + ";COM2=" + b.linkPath());
    QTimer::singleShot(100, [&] { m_link.Cancel = true; });
    EXPECT_FALSE(m_link.AutoScan("TKL*482*", true, "2400"));
    EXPECT_EQ(m_scans, std::vector<QByteArray>{"Scan COM1, BaudRate=19200"});
    EXPECT_FALSE(m_link.PortOpen());
}
} // namespace

// An image cut short (a stop, or a stall longer than the dump waits) is nobody's output when
// its rest comes: no character or packet of it is handed on, and the next dump is taken whole.
TEST_F(SimLinkTest, TheRestOfACutImageIsDropped) {
    m_link.setMSCommMode(false);
    // An image full of line ends, as the reader's own lines would bring.
    ASSERT_TRUE(m_sim.ok("set 0 " + QByteArray("0D0A4142").repeated(64)));
    QSignalSpy packets(&m_link, &ucCOMM::OnPacket);
    QSignalSpy chars(&m_link, &ucCOMM::OnChar);
    struct Case {
        const char* name;
        std::function<void()> cut;
    };
    const Case cases[] = {
        {"stalled", [this] { ASSERT_TRUE(m_sim.ok("dump-stall 1 1500 200")); }},
        {"stopped", [this] { QTimer::singleShot(5, [this] { m_link.requestStop(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_sim.ok("pace on"));
        c.cut();
        QByteArray image(512, '\0');
        EXPECT_FALSE(m_link.Dump(image));
        m_link.clearStop();
        // Long enough for the rest to come, paced.
        QTest::qWait(2500);
        EXPECT_EQ(packets.count(), 0);
        EXPECT_EQ(chars.count(), 0);
        ASSERT_TRUE(m_sim.ok("pace off"));
        EXPECT_TRUE(m_link.Dump(image));
        EXPECT_EQ(image.left(4), QByteArray("\x0D\x0A\x41\x42"));
    }
}

// An image that starts like a line the reader types (text, CR LF) could be that line in front of
// both images: a third image must agree before it is believed.
TEST_F(SimLinkTest, AnImageStartingLikeAReaderLineIsCheckedAgainstAThird) {
    struct Case {
        QByteArray start;
        int dumps;
    };
    const Case cases[] = {{"303132330D0A", 3}, {"01303132330D0A", 2}, {"0D0A", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.constData());
        ASSERT_TRUE(m_sim.ok("set 0 " + c.start));
        ASSERT_TRUE(m_sim.ok("reset-log"));
        QByteArray image(512, '\0');
        EXPECT_TRUE(m_link.Dump(image));
        EXPECT_EQ(image.left(c.start.size() / 2), QByteArray::fromHex(c.start));
        EXPECT_TRUE(
            m_sim.ok("counters").value_or("").contains(QStringLiteral("dumps=%1").arg(c.dumps)));
    }
}
