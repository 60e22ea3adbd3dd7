// The link against the virtual reader: the command set and AutoScan as a reader sees them.
#include "ScanMemory.h"
#include "SettingsStore.h"
#include "SimProcess.h"
#include "ucCOMM.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using tkl482::test::ScopedPorts;
using tkl482::test::SimProcess;

namespace {

// Gives each test its own simulator process and a link already open to it at 19200. Members are
// destroyed in reverse order, so the link goes before the port mapping and the simulator it talks
// to.
class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start({"--baud", "19200"})) << sim_.errorText().toStdString();
        // Must follow the start of the simulator, whose path it maps to COM1, and precede the
        // opening of port 1.
        ports_ = std::make_unique<ScopedPorts>("COM1=" + sim_.linkPath());
        link_.setCommPort(1);
        link_.setBaudRate(19200);
        link_.setPortOpen(true);
        ASSERT_TRUE(link_.PortOpen());
        // A short reply window keeps the tests with a silent reader quick, since each failed
        // attempt waits it out.
        link_.setVexaTimeout(200);
        QObject::connect(&link_, &ucCOMM::OnError,
                         [this](const QByteArray& m) { errors_.push_back(m); });
    }

    SimProcess sim_;
    std::unique_ptr<ScopedPorts> ports_;
    ucCOMM link_;
    std::vector<QByteArray> errors_;
};

TEST_F(SimLinkTest, RegistersRoundTrip) {
    EXPECT_TRUE(link_.SetRegister(300, 0x5A));
    quint8 value = 0;
    EXPECT_TRUE(link_.GetRegister(300, value));
    EXPECT_EQ(value, 0x5A);
    // Asks the simulator itself, so a write and a read that are wrong in the same way cannot
    // confirm each other.
    EXPECT_EQ(sim_.ok("get 300"), QString("5A"));
    EXPECT_EQ(sim_.writes(), QList<int>{300});
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SimLinkTest, AWriteRefusedWith07IsSentOnceMore) {
    ASSERT_TRUE(sim_.ok("nak-write 1"));
    EXPECT_TRUE(link_.SetRegister(209, 6));
    // The call succeeds, yet the refused first attempt still leaves one message.
    EXPECT_EQ(errors_, std::vector<QByteArray>{"SetRegister - Reg=209, Err=N07"});
    EXPECT_EQ(sim_.ok("get 209"), QString("06"));

    errors_.clear();
    // Two refusals use up both attempts: two messages, and the register keeps the 06 from the
    // first half.
    ASSERT_TRUE(sim_.ok("nak-write 2"));
    EXPECT_FALSE(link_.SetRegister(209, 7));
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_EQ(sim_.ok("get 209"), QString("06"));
}

TEST_F(SimLinkTest, AnUnknownAddressIsNotRetried) {
    quint8 value = 1;
    EXPECT_FALSE(link_.GetRegister(512, value));
    // One message means one attempt: an answer starting with N for this address ends the read,
    // while silence is tried three times.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith("GetRegister - Reg=512, Err=N"));
}

TEST_F(SimLinkTest, ASilentReaderGivesThreeMessages) {
    ASSERT_TRUE(sim_.ok("silent on"));
    quint8 value = 1;
    EXPECT_FALSE(link_.GetRegister(209, value));
    // Nothing follows "Err=" because no reply came that could be quoted.
    EXPECT_EQ(errors_, std::vector<QByteArray>(3, "GetRegister - Reg=209, Err="));
}

TEST_F(SimLinkTest, BadReplyChecksumsAreRetried) {
    ASSERT_TRUE(sim_.ok("bad-checksum 1"));
    quint8 value = 1;
    EXPECT_TRUE(link_.GetRegister(209, value));
    EXPECT_EQ(errors_, std::vector<QByteArray>{"GetRegister - Reg=209, Err="});
    EXPECT_FALSE(link_.IsTimeout());
}

TEST_F(SimLinkTest, BlockRoutinesStopAtTheTerminator) {
    // The length 5 passes X and Y along as well. Writing stops after the FF, which is itself
    // written, so only 160 to 162 are touched.
    ASSERT_TRUE(link_.SetRegisterEx(160, QByteArray("AB\xFFXY", 5), -1, 0, true));
    EXPECT_EQ(sim_.writes(), (QList<int>{160, 161, 162}));
    ASSERT_TRUE(sim_.resetLog());
    ASSERT_TRUE(sim_.ok("counters"));
    // Filled with 0x55 so that the zeros after the terminator can be seen to come from the read: 3
    // bytes read plus 13 cleared make 16.
    QByteArray read(16, '\x55');
    ASSERT_TRUE(link_.GetRegisterEx(160, read, -1, 0, true));
    EXPECT_EQ(read, QByteArray("AB\xFF", 3) + QByteArray(13, '\0'));
}

TEST_F(SimLinkTest, DumpsThatDifferFailWithTheFirstReadKept) {
    ASSERT_TRUE(sim_.ok("set 0 0102030405060708090A0B0C"));
    ASSERT_TRUE(sim_.ok("dump-differ 1 10"));
    QByteArray image(512, '\0');
    // Dump succeeds only when its reads agree; on a mismatch it returns false but leaves the first
    // image in the buffer.
    EXPECT_FALSE(link_.Dump(image));
    EXPECT_EQ(image.left(12), QByteArray::fromHex("0102030405060708090A0B0C"));
    // Without the fault two reads agree.
    QByteArray again(512, '\0');
    EXPECT_TRUE(link_.Dump(again));
    EXPECT_EQ(again, image);
}

TEST_F(SimLinkTest, IdentityAnswers) {
    ASSERT_TRUE(sim_.ok("product TKL-482"));
    ASSERT_TRUE(sim_.ok("rom-sn ROM-T1253"));
    ASSERT_TRUE(sim_.ok("rom-version V1.01R5"));
    EXPECT_EQ(link_.Polling(0, true), "TKL-482");
    EXPECT_EQ(link_.GetVersion(), "ROM-T1253,V1.01R5");
}

// Leaves the link closed, since AutoScan chooses the port and speed. The remembered pair is
// cleared around each test because it changes which candidate is tried first.
class SimAutoScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        forgetLastReader();
        QObject::connect(&link_, &ucCOMM::OnScan,
                         [this](const QByteArray& m) { scans_.push_back(m); });
    }
    void TearDown() override { forgetLastReader(); }

    ucCOMM link_;
    std::vector<QByteArray> scans_;
};

TEST_F(SimAutoScanTest, FindsTheReaderAt9600OnTheSecondPortAndTriesItFirstNextTime) {
    SimProcess other({"--silent"});
    SimProcess reader({"--baud", "9600"});
    ASSERT_TRUE(other.isRunning() && reader.isRunning());
    ScopedPorts ports("COM2=" + other.linkPath() + ";COM4=" + reader.linkPath());
    const QByteArray speeds = "2400,4800,9600,14400,19200";
    ASSERT_TRUE(link_.AutoScan("TKL*482*", true, speeds));
    EXPECT_EQ(link_.CommPort(), 4);
    EXPECT_EQ(link_.BaudRate(), 9600);
    EXPECT_TRUE(link_.PortOpen());
    EXPECT_EQ(scans_.back(), "Found a reader");

    // Only the closed port and the remembered COM4 at 9600 carry over into the second scan.
    link_.setPortOpen(false);
    scans_.clear();
    ASSERT_TRUE(reader.resetLog());
    ASSERT_TRUE(link_.AutoScan("TKL*482*", true, speeds));
    EXPECT_EQ(scans_, (std::vector<QByteArray>{"Scan COM4, BaudRate=9600", "Found a reader"}));
    // The first field counts the frames since the log was reset; a single one shows that the first
    // candidate was already the right one.
    EXPECT_EQ(reader.ok("counters").value_or("").section(' ', 0, 0), "frames=1");
}

TEST_F(SimAutoScanTest, NoReaderAnsweringTriesEveryCandidate) {
    SimProcess a({"--silent"});
    SimProcess b({"--silent"});
    ScopedPorts ports("COM1=" + a.linkPath() + ";COM2=" + b.linkPath());
    EXPECT_FALSE(link_.AutoScan("TKL*482*", true, "9600"));
    EXPECT_EQ(scans_.size(), 4u); // two ports, the last speed 19200 and 9600 on each
    EXPECT_FALSE(link_.PortOpen());
}

TEST_F(SimAutoScanTest, CancelEndsTheScanAfterTheCurrentCandidate) {
    SimProcess a({"--silent"});
    SimProcess b({"--baud", "2400"});
    ScopedPorts ports("COM1=" + a.linkPath() + ";COM2=" + b.linkPath());
    // Fires while AutoScan waits for COM1 to answer, since that wait lets events run.
    QTimer::singleShot(100, [&] { link_.Cancel = true; });
    EXPECT_FALSE(link_.AutoScan("TKL*482*", true, "2400"));
    // The reader on COM2 would answer at 2400, so stopping after this one message shows that the
    // scan was cancelled and did not merely run out of candidates.
    EXPECT_EQ(scans_, std::vector<QByteArray>{"Scan COM1, BaudRate=19200"});
    EXPECT_FALSE(link_.PortOpen());
}
} // namespace
