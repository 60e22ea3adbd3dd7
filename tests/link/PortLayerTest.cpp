// Port selection, the open sequence, line format and the device map.
#include "LinkFixture.h"
#include "link/CommDeviceMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {
struct LineBits {
    bool twoStop;
};

// Asking the master end of a pseudo-terminal returns the settings of the slave end, which is the
// one the link opened. The struct starts zeroed, so a failed call reads as one stop bit.
LineBits lineBits(int fd) {
    struct termios2 tio {};
    ::ioctl(fd, TCGETS2, &tio);
    return {(tio.c_cflag & CSTOPB) != 0};
}

// Adds nothing to the fixture but a suite name. The port starts closed, and each test opens it
// when it needs to.
class PortTest : public LinkFixture {};

TEST_F(PortTest, OpenRunsTheLineAtTheStoredSpeed) {
    m_link.setCommPort(1);
    m_link.setBaudRate(9600);
    EXPECT_EQ(m_link.Settings(), "9600,n,8,1");
    m_link.setPortOpen(true);
    ASSERT_TRUE(m_link.PortOpen());
    EXPECT_EQ(m_peer.lineSpeed(), 9600);
    EXPECT_EQ(m_link.BaudRate(), 9600);
    EXPECT_EQ(m_link.Settings(), "9600,n,8,1");
}

// A pseudo-terminal always carries 8 data bits without parity (the kernel forces it),
// so these cases use what it can carry: speed and stop bits.
TEST_F(PortTest, SettingsOnAnOpenPortAreReadBackFromThePort) {
    open(19200);
    m_link.setSettings("9600,n,8,2");
    // The capital N tells the source: after a change on an open port the text is built from the
    // port, while the stored string has a small n.
    EXPECT_EQ(m_link.Settings(), "9600,N,8,2");
    EXPECT_EQ(m_peer.lineSpeed(), 9600);
    EXPECT_TRUE(lineBits(m_peer.masterFd()).twoStop);
}

TEST_F(PortTest, SettingsFieldsComeInAnyOrderAndLaterOnesWin) {
    open(19200);
    // n overrides o and 1 overrides 2. No field gives data bits, so they stay at 8, and the blanks
    // after the commas do no harm.
    m_link.setSettings("o, 2, 4800, 1, n");
    EXPECT_EQ(m_link.Settings(), "4800,N,8,1");
    EXPECT_FALSE(lineBits(m_peer.masterFd()).twoStop);
}

TEST_F(PortTest, ALineFormatThePortRefusesChangesNothing) {
    open(19200);
    const QByteArray before = m_link.Settings();
    // The terminal could carry 9600 and two stop bits, but not even parity with 7 data bits. Speed
    // and stop bits must therefore stay as they were too: the request is taken whole or not at
    // all.
    m_link.setSettings("9600,e,7,2");
    EXPECT_EQ(m_link.Settings(), before);
    EXPECT_EQ(m_peer.lineSpeed(), 19200);
    EXPECT_FALSE(lineBits(m_peer.masterFd()).twoStop);
}

TEST_F(PortTest, UnrecognisableSettingsChangeNothing) {
    open(19200);
    const QByteArray before = m_link.Settings();
    m_link.setSettings("abc");
    EXPECT_EQ(m_link.Settings(), before);
    m_link.setPortOpen(false);
    m_link.setSettings("abc");
    // With the port closed the text comes from the stored side, which must still hold the speed
    // the port was opened with.
    EXPECT_EQ(m_link.Settings(), "19200,n,8,1");
}

TEST_F(PortTest, UnrecognisableSettingsOnAClosedPortKeepTheSpeed) {
    // Open at 9600: the serial control's own string says 19200 meanwhile.
    open(9600);
    m_link.setPortOpen(false);
    m_link.setSettings("abc");
    EXPECT_EQ(m_link.Settings(), "9600,n,8,1");
    EXPECT_EQ(m_link.BaudRate(), 9600);
}

// A break asked for on a closed port is dropped, not kept for the next open, and closing the port
// ends one that is on. The second open checks that it does not come back.
TEST_F(PortTest, BreakIsALineSignalOfTheOpenPortOnly) {
    m_link.setBreak(true);
    EXPECT_FALSE(m_link.Break());
    open();
    EXPECT_FALSE(m_link.Break());
    m_link.setBreak(true);
    EXPECT_TRUE(m_link.Break());
    m_link.setPortOpen(false);
    EXPECT_FALSE(m_link.Break());
    open();
    EXPECT_FALSE(m_link.Break());
}

TEST_F(PortTest, SpeedsOnAnOpenPortFollowTheAcceptanceRule) {
    open(19200);
    struct Case {
        qint32 asked, expected;
    };
    // Above 256000 only multiples of 300 pass; 50 and 0 never do.
    const Case cases[] = {{500000, 19200}, {50, 19200},      {0, 19200},
                          {14400, 14400},  {600000, 600000}, {2400, 2400}};
    // The cases share one open port, so their order matters: a refused speed leaves the previous
    // one in force, which is why the first three expect 19200. 500000 is not a multiple of 300,
    // while 600000 is 2000 times 300.
    for (const auto& c : cases) {
        m_link.setBaudRate(c.asked);
        EXPECT_EQ(m_link.BaudRate(), c.expected) << c.asked;
        EXPECT_EQ(m_peer.lineSpeed(), c.expected) << c.asked;
    }
}

TEST_F(PortTest, ClosedPortSpeedRebuildsTheSettingsString) {
    m_link.setSettings("9600,n,8,2");
    m_link.setBaudRate(19200);
    // Only the speed field is replaced; the two stop bits given earlier remain.
    EXPECT_EQ(m_link.Settings(), "19200,n,8,2");
    // The open sequence keeps the line format and runs the line at the stored speed.
    m_link.setBaudRate(2400);
    m_link.setCommPort(1);
    m_link.setPortOpen(true);
    ASSERT_TRUE(m_link.PortOpen());
    EXPECT_EQ(m_peer.lineSpeed(), 2400);
    EXPECT_TRUE(lineBits(m_peer.masterFd()).twoStop);
}

// Unlike a refused speed on an open port, which leaves the old one in force, this one does not
// stop the port from opening but leaves BaudRate at 0.
TEST_F(PortTest, AnUnacceptableStoredSpeedIsZeroedByTheOpenSequence) {
    m_link.setCommPort(1);
    m_link.setBaudRate(500000);
    m_link.setPortOpen(true);
    EXPECT_TRUE(m_link.PortOpen());
    EXPECT_EQ(m_link.BaudRate(), 0);
}

TEST_F(PortTest, SelectingAPortClosesTheOpenOne) {
    open();
    // COM2 has no device in the fixture's map, yet it can be selected; a device is needed only to
    // open.
    m_link.setCommPort(2);
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_EQ(m_link.CommPort(), 2);
}

TEST_F(PortTest, ReopeningAnOpenPortDoesNotReapplySettings) {
    open(9600);
    // Someone else changes the line; opening again must leave it alone.
    struct termios2 tio {};
    ::ioctl(m_peer.masterFd(), TCGETS2, &tio);
    // BOTHER is one of the values inside the CBAUD mask, so the old speed code has to be cleared
    // first. With it set, the kernel takes the speed from c_ispeed and c_ospeed. 4800 differs from
    // the link's 9600, so a reapplied setting would show.
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = tio.c_ospeed = 4800;
    ::ioctl(m_peer.masterFd(), TCSETS2, &tio);
    m_link.setPortOpen(true);
    EXPECT_EQ(m_peer.lineSpeed(), 4800);
}

// Both signals are on after an open, and switching them off beforehand is not remembered.
TEST_F(PortTest, LineSignalSetsOnAClosedPortAreIgnored) {
    m_link.setDTREnable(false);
    m_link.setRTSEnable(false);
    open();
    EXPECT_TRUE(m_link.DTREnable());
    EXPECT_TRUE(m_link.RTSEnable());
}

// The limit is exclusive: 150 is ignored and keeps the default of 500, while 151 is the smallest
// value taken.
TEST_F(PortTest, VexaTimeoutIgnoresSmallValues) {
    EXPECT_EQ(m_link.VexaTimeout(), 500);
    m_link.setVexaTimeout(150);
    EXPECT_EQ(m_link.VexaTimeout(), 500);
    m_link.setVexaTimeout(151);
    EXPECT_EQ(m_link.VexaTimeout(), 151);
}

TEST_F(PortTest, APortWithNoDeviceDoesNotOpen) {
    m_link.setCommPort(7);
    m_link.setPortOpen(true);
    EXPECT_FALSE(m_link.PortOpen());
}

TEST_F(PortTest, TheOtherEndClosingClosesThePort) {
    // A peer of its own, so that the test can destroy it while the fixture's stays alive.
    auto peer = std::make_unique<PtyPeer>();
    ScopedPorts map("COM2=" + peer->slavePath().toLocal8Bit());
    m_link.setCommPort(2);
    m_link.setPortOpen(true);
    ASSERT_TRUE(m_link.PortOpen());
    peer.reset();
    // The link learns of the hangup through the event loop, so the port is not expected to be
    // closed right after the reset.
    EXPECT_TRUE(waitFor([&] { return !m_link.PortOpen(); }));
}

TEST(DeviceMapTest, OverrideListsExactlyItsEntriesInOrder) {
    // The blank before COM1 is dropped, and the entries lacking an equals sign, a name or a device
    // are skipped. The rest keep their written order, so COM3 comes before COM1.
    ScopedPorts map("COM3=/tmp/a; COM1=/dev/ttyUSB0;junk;=x;COM4=;COM12345678=/tmp/b");
    ucCOMM link;
    EXPECT_EQ(link.EnumCommPort(0), "COM3");
    EXPECT_EQ(link.EnumCommPort(1), "COM1");
    EXPECT_EQ(link.EnumCommPort(2), ""); // the system map holds short names only
    EXPECT_EQ(link.EnumCommPort(3), "");
    EXPECT_EQ(link.EnumCommPort(-1), "");
    EXPECT_EQ(CommDeviceMap::deviceFor(3), "/tmp/a");
    EXPECT_EQ(CommDeviceMap::deviceFor(1), "/dev/ttyUSB0");
    EXPECT_EQ(CommDeviceMap::deviceFor(2), "");
}

TEST(DeviceMapTest, EmptyOverrideMeansNoPorts) {
    ScopedPorts map("");
    ucCOMM link;
    EXPECT_EQ(link.EnumCommPort(0), "");
}

TEST(DeviceMapTest, PortsOpenThroughSymlinks) {
    PtyPeer peer;
    QTemporaryDir dir;
    const QString link = dir.filePath("reader");
    ASSERT_TRUE(QFile::link(peer.slavePath(), link));
    // COM1 leads nowhere on purpose: a dead entry must not keep COM3 from opening.
    ScopedPorts map("COM1=/nonexistent;COM3=" + link.toLocal8Bit());
    ucCOMM comm;
    comm.setCommPort(3);
    comm.setPortOpen(true);
    EXPECT_TRUE(comm.PortOpen());
}
} // namespace

namespace {
// Why a port did not open, in the words a user can act on; a successful open forgets it.
TEST_F(PortTest, APortThatDoesNotOpenSaysWhy) {
    open(19200);
    EXPECT_TRUE(m_link.PortOpenError().isEmpty());

    // The first link still holds the terminal, so this one finds the device busy.
    ucCOMM second(nullptr, true, m_clock);
    second.setCommPort(1);
    second.setPortOpen(true);
    EXPECT_FALSE(second.PortOpen());
    EXPECT_EQ(second.PortOpenError(), m_peer.slavePath() + ": busy, in use by another program");

    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    // The new map sends COM1, still selected in the second link, to a missing file and makes the
    // terminal COM2. COM3 is in no entry, which gives a different message from a mapped device
    // that is missing.
    ScopedPorts ports("COM1=" + missing + ";COM2=" + m_peer.slavePath());
    second.setPortOpen(true);
    EXPECT_EQ(second.PortOpenError(), missing + ": no such device");
    second.setCommPort(3);
    second.setPortOpen(true);
    EXPECT_EQ(second.PortOpenError(), "no device is mapped to COM3");

    // The terminal has to be released first, or the second link would find it busy again. Its
    // successful open must then clear the COM3 message.
    m_link.setPortOpen(false);
    second.setCommPort(2);
    second.setPortOpen(true);
    EXPECT_TRUE(second.PortOpen());
    EXPECT_TRUE(second.PortOpenError().isEmpty());
}
} // namespace
