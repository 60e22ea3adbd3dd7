// Ports that come and go: the notifications as the link takes them, the link's own port among
// them, the watch on the port list and the virtual reader unplugged and plugged again.
#include "link/PortPresence.h"

#include "LinkFixture.h"
#include "SimProcess.h"
#include "link/DeviceMapWatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <utility>
#include <vector>

using tkl482::test::SimProcess;
using tkl482::test::waitFor;

namespace {

using Message = std::pair<int, std::string>; // printable when a test fails
using Messages = std::vector<Message>;

constexpr int kSettleMs = 400;      // time for a second (unwanted) report to show
constexpr int kEventWaitMs = 10000; // generous: machines are loaded while the tests run

void settle() {
    waitFor([] { return false; }, kSettleMs);
}

Messages* recordPorts(ucCOMM& link, Messages& into) {
    QObject::connect(&link, &ucCOMM::OnPort, [&into](qint16 iPort, QByteArray& m) {
        into.emplace_back(iPort, m.toStdString());
    });
    return &into;
}

// --- The notifications as the link takes them (COM1 is a pseudo-terminal) ---

struct NotificationCase {
    const char* rule;
    bool arrival; // else removal complete
    qint32 type;
    QByteArray name;
    bool portOpen; // COM1 open when the notification comes (else selected but closed)
    Messages expected;
    bool openAfter;
};

void PrintTo(const NotificationCase& c, std::ostream* os) {
    *os << c.rule;
}

class PortNotificationTest : public LinkFixture,
                             public ::testing::WithParamInterface<NotificationCase> {
protected:
    void SetUp() override { recordPorts(m_link, m_messages); }
    Messages m_messages;
};

TEST_P(PortNotificationTest, FollowsTheRule) {
    const NotificationCase& c = GetParam();
    if (c.portOpen)
        open();
    else
        m_link.setCommPort(1);
    if (c.arrival)
        m_link.onDeviceArrival(c.type, c.name);
    else
        m_link.onDeviceRemoveComplete(c.type, c.name);
    EXPECT_EQ(m_messages, c.expected);
    EXPECT_EQ(m_link.PortOpen(), c.openAfter);
    EXPECT_EQ(m_link.CommPort(), 1);
}

const NotificationCase kNotificationCases[] = {
    {"another device type is ignored", false, 2, "COM1", true, {}, true},
    {"another device type arriving is ignored", true, 0, "COM5", true, {}, true},
    {"a name without COM is ignored", false, 3, "LPT1", true, {}, true},
    {"an arrival is reported", true, 3, "COM5", true, {{5, "COM5 is plug-in"}}, true},
    {"COM in any case, anywhere in the name",
     true,
     3,
     "\\\\.\\com12",
     false,
     {{12, "COM12 is plug-in"}},
     false},
    {"the first COM and its leading number count",
     true,
     3,
     "COM7 (COM8)",
     false,
     {{7, "COM7 is plug-in"}},
     false},
    {"no number reads as 0", true, 3, "COM", false, {{0, "COM0 is plug-in"}}, false},
    {"the removal of the open port closes it",
     false,
     3,
     "COM1",
     true,
     {{1, "COM1 is removed and closed"}},
     false},
    {"the open port in lower case",
     false,
     3,
     "com1",
     true,
     {{1, "COM1 is removed and closed"}},
     false},
    {"the removal of another port leaves ours open",
     false,
     3,
     "COM5",
     true,
     {{5, "COM5 is removed"}},
     true},
    {"our port number removed while closed",
     false,
     3,
     "COM1",
     false,
     {{1, "COM1 is removed"}},
     false},
    {"COM10 is not COM1", false, 3, "COM10", true, {{10, "COM10 is removed"}}, true},
};

INSTANTIATE_TEST_SUITE_P(Table, PortNotificationTest, ::testing::ValuesIn(kNotificationCases));

class PortRemovalTest : public LinkFixture {
protected:
    void SetUp() override {
        recordPorts(m_link, m_messages);
        QObject::connect(&m_link, &ucCOMM::OnError,
                         [this](const QByteArray& m) { m_errors.push_back(m); });
    }
    Messages m_messages;
    std::vector<QByteArray> m_errors;
};

// The reader stays silent; its port goes while the command waits.
TEST_F(PortRemovalTest, ACommandWaitingWhenItsPortGoesEndsAndTheNextSaysThePortIsClosed) {
    open();
    m_link.setVexaTimeout(20000);
    QTimer::singleShot(100, [this] { m_link.onDeviceRemoveComplete(3, "COM1"); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(m_link.SendVexaCMD("V").isEmpty());
    EXPECT_LT(clock.elapsed(), 10000); // not the whole reply window
    EXPECT_TRUE(m_link.IsTimeout());
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_EQ(m_messages, (Messages{{1, "COM1 is removed and closed"}}));
    EXPECT_TRUE(m_errors.empty());

    EXPECT_TRUE(m_link.SendVexaCMD("V").isEmpty());
    EXPECT_EQ(m_errors, std::vector<QByteArray>{"SendVexaCMD - Port is Close!"});
    settle();
    EXPECT_FALSE(m_link.PortOpen()); // nothing opens it again
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(PortRemovalTest, ADumpWaitingWhenItsPortGoesEnds) {
    open();
    QTimer::singleShot(100, [this] { m_link.onDeviceRemoveComplete(3, "COM1"); });
    QElapsedTimer clock;
    clock.start();
    QByteArray image(512, '\0');
    EXPECT_FALSE(m_link.Dump(image));
    EXPECT_LT(clock.elapsed(), 5000); // a dump waits 10 s for a silent reader
    EXPECT_FALSE(m_link.Busy());
    EXPECT_EQ(m_messages, (Messages{{1, "COM1 is removed and closed"}}));
}

// A pseudo-terminal whose far end the test closes: the port fails as an unplugged device does.
class DyingLine {
public:
    DyingLine() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~DyingLine() { cut(); }
    DyingLine(const DyingLine&) = delete;
    DyingLine& operator=(const DyingLine&) = delete;

    QString slave() const { return m_slave; }
    void cut() {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// The link closes a port whose device fails by itself and says so; the system's removal notice,
// which comes later, adds no second line.
TEST(PortLostTest, TheLinksOwnCloseIsToldOnceAndTheLateRemovalNoticeAddsNothing) {
    DyingLine line;
    ASSERT_FALSE(line.slave().isEmpty());
    ScopedPorts ports("COM2=" + line.slave());
    ucCOMM link;
    ASSERT_NE(link.Presence(), nullptr);
    // The system's notices are held back here and delivered by hand, late.
    QObject::disconnect(link.Presence(), nullptr, &link, nullptr);
    Messages messages;
    recordPorts(link, messages);
    link.setCommPort(2);
    link.setPortOpen(true);
    ASSERT_TRUE(link.PortOpen());

    line.cut();
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }, kEventWaitMs));
    EXPECT_FALSE(link.PortOpen());
    settle();
    link.onDeviceRemoveComplete(3, "COM2");
    EXPECT_EQ(messages, (Messages{{2, "COM2 is removed and closed"}}));

    // Back again, and gone again while closed: told as it is.
    link.onDeviceArrival(3, "COM2");
    link.onDeviceRemoveComplete(3, "COM2");
    EXPECT_EQ(messages, (Messages{{2, "COM2 is removed and closed"},
                                  {2, "COM2 is plug-in"},
                                  {2, "COM2 is removed"}}));
    EXPECT_FALSE(link.PortOpen());
}

TEST(PortLostTest, TheRemovalNoticeFirstClosesThePortAndTheDevicesEndAddsNothing) {
    DyingLine line;
    ASSERT_FALSE(line.slave().isEmpty());
    ScopedPorts ports("COM2=" + line.slave());
    ucCOMM link;
    Messages messages;
    recordPorts(link, messages);
    link.setCommPort(2);
    link.setPortOpen(true);
    ASSERT_TRUE(link.PortOpen());

    link.Presence()->deviceManagerChanged(line.slave(), false);
    EXPECT_FALSE(link.PortOpen());
    line.cut();
    settle();
    // Other programs on the machine (parallel tests) may be given the same terminal number
    // meanwhile, which then rightly shows as COM2 coming back; only what came before counts.
    const auto back = std::find_if(messages.begin(), messages.end(),
                                   [](const auto& m) { return m.second == "COM2 is plug-in"; });
    EXPECT_EQ(Messages(messages.begin(), back), (Messages{{2, "COM2 is removed and closed"}}));
}

// --- The virtual reader unplugged, plugged, stopped and started, seen through the port list ---

TEST(PortWatchTest, AVirtualReaderComingAndGoingIsToldOnceEachTime) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    ScopedPorts ports("COM3=" + sim.linkPath());
    ucCOMM link;
    Messages messages;
    recordPorts(link, messages);
    link.setCommPort(3);
    link.setBaudRate(19200);
    link.setPortOpen(true);
    ASSERT_TRUE(link.PortOpen());

    auto expectNext = [&](const Messages& expected) {
        EXPECT_TRUE(waitFor([&] { return messages.size() >= expected.size(); }, kEventWaitMs));
        settle();
        EXPECT_EQ(messages, expected);
    };

    ASSERT_TRUE(sim.ok("unplug"));
    Messages expected{{3, "COM3 is removed and closed"}};
    expectNext(expected);
    EXPECT_FALSE(link.PortOpen());

    ASSERT_TRUE(sim.ok("plug"));
    expected.push_back({3, "COM3 is plug-in"});
    expectNext(expected);
    EXPECT_FALSE(link.PortOpen()); // nothing opens it again by itself

    // Gone while closed.
    ASSERT_TRUE(sim.stop());
    expected.push_back({3, "COM3 is removed"});
    expectNext(expected);

    // Back, opened by hand, and stopped while open.
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    expected.push_back({3, "COM3 is plug-in"});
    expectNext(expected);
    link.setPortOpen(true);
    ASSERT_TRUE(link.PortOpen());
    EXPECT_FALSE(link.GetVersion().isEmpty());
    ASSERT_TRUE(sim.stop());
    expected.push_back({3, "COM3 is removed and closed"});
    expectNext(expected);
    EXPECT_FALSE(link.PortOpen());
}

// --- The watch on the entries of the port list ---

class DeviceMapWatcherTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool makeFile(const QString& name) {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly);
    }
    // Makes (or moves) the link at name to lead to target, in one step.
    bool linkTo(const QString& name, const QString& target) {
        const QByteArray temp = (path(name) + ".new").toLocal8Bit();
        return ::symlink(path(target).toLocal8Bit().constData(), temp.constData()) == 0 &&
               ::rename(temp.constData(), path(name).toLocal8Bit().constData()) == 0;
    }
    void record(DeviceMapWatcher& watcher) {
        QObject::connect(&watcher, &DeviceMapWatcher::appeared,
                         [this](const QByteArray& n) { m_events << "+" + QString::fromLatin1(n); });
        QObject::connect(&watcher, &DeviceMapWatcher::vanished,
                         [this](const QByteArray& n) { m_events << "-" + QString::fromLatin1(n); });
    }
    void expectEvents(const QStringList& expected) {
        EXPECT_TRUE(waitFor([&] { return m_events.size() >= expected.size(); }, kEventWaitMs));
        settle();
        EXPECT_EQ(m_events, expected);
    }

    QTemporaryDir m_dir;
    QStringList m_events;
};

TEST_F(DeviceMapWatcherTest, EntriesThatAppearVanishOrLeadElsewhereAreReported) {
    ASSERT_TRUE(makeFile("tty1"));
    ASSERT_TRUE(makeFile("tty2"));
    ScopedPorts ports("COM1=" + path("reader") + ";COM2=" + path("later/dev") +
                      ";COM3=" + path("tty1"));
    DeviceMapWatcher watcher;
    record(watcher);
    EXPECT_EQ(watcher.nameFor(path("tty1")), "COM3");

    ASSERT_TRUE(linkTo("reader", "tty1"));
    expectEvents({"+COM1"});
    ASSERT_TRUE(linkTo("reader", "tty2")); // unplugged and plugged again before anyone looked
    expectEvents({"+COM1", "-COM1", "+COM1"});
    EXPECT_EQ(watcher.nameFor(path("tty2")), "COM1");

    // The device behind the link goes; the link stays, leading nowhere.
    ASSERT_TRUE(QFile::remove(path("tty2")));
    expectEvents({"+COM1", "-COM1", "+COM1", "-COM1"});
    // A folder that did not exist when the watch began.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("later"));
    ASSERT_TRUE(makeFile("later/dev"));
    expectEvents({"+COM1", "-COM1", "+COM1", "-COM1", "+COM2"});
    ASSERT_TRUE(QFile::remove(path("tty1")));
    expectEvents({"+COM1", "-COM1", "+COM1", "-COM1", "+COM2", "-COM3"});
}

TEST_F(DeviceMapWatcherTest, WithoutTheVariableNothingIsWatched) {
    ScopedPorts unset(ScopedPorts::Unset{});
    DeviceMapWatcher watcher;
    EXPECT_FALSE(watcher.active());
    EXPECT_TRUE(watcher.nameFor("/dev/ttyS0").isEmpty());
}

// An OnPort handler may end the link's owner, and the link with it.
TEST_F(DeviceMapWatcherTest, AHandlerMayDestroyTheLink) {
    ScopedPorts ports("COM1=" + path("a") + ";COM2=" + path("b"));
    auto link = std::make_unique<ucCOMM>();
    int told = 0;
    QObject::connect(link.get(), &ucCOMM::OnPort, [&](qint16, QByteArray&) {
        ++told;
        link.reset();
    });
    ASSERT_TRUE(makeFile("a"));
    ASSERT_TRUE(makeFile("b")); // both come in one look; the second is not told to a dead link
    EXPECT_TRUE(waitFor([&] { return !link; }, kEventWaitMs));
    settle();
    EXPECT_EQ(told, 1);
}

// --- Both sources together ---

TEST_F(DeviceMapWatcherTest, AChangeSeenByTheDeviceManagerAndTheWatchIsOneNotification) {
    ASSERT_TRUE(makeFile("ttyUSB0"));
    ScopedPorts ports("COM4=" + path("ttyUSB0"));
    PortPresence presence;
    QObject::connect(&presence, &PortPresence::DeviceArrival,
                     [this](qint32 type, const QByteArray& n) {
                         m_events << QString("+%1 %2").arg(type).arg(QString::fromLatin1(n));
                     });
    QObject::connect(&presence, &PortPresence::DeviceRemoveComplete,
                     [this](qint32 type, const QByteArray& n) {
                         m_events << QString("-%1 %2").arg(type).arg(QString::fromLatin1(n));
                     });

    ASSERT_TRUE(QFile::remove(path("ttyUSB0")));
    presence.deviceManagerChanged(path("ttyUSB0"), false); // before the watch has looked
    expectEvents({"-3 COM4"});
    ASSERT_TRUE(makeFile("ttyUSB0"));
    expectEvents({"-3 COM4", "+3 COM4"});
    presence.deviceManagerChanged(path("ttyUSB0"), true); // after the watch
    presence.deviceManagerChanged("/dev/ttyUSB9", true);  // no port of the list
    expectEvents({"-3 COM4", "+3 COM4"});
}

// --- How the system's list changed ---

TEST(PortPresenceTest, ChangesOfTheSystemsListAreNamedFromTheListTheyConcern) {
    using Entries = QList<CommDeviceEntry>;
    using Changes = QList<PortPresence::Change>;
    const Entries two{{"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyS0"}};
    const Entries one{{"COM1", "/dev/ttyS0"}};
    // The adapter went and the serial port moved up to COM1: only the adapter is reported,
    // by the name it had.
    EXPECT_EQ(PortPresence::changes(two, one), (Changes{{"COM1", false}}));
    EXPECT_EQ(PortPresence::changes(one, two), (Changes{{"COM1", true}}));
    EXPECT_EQ(PortPresence::changes(two, two), Changes{});
    EXPECT_EQ(PortPresence::changes({}, one), (Changes{{"COM1", true}}));
    EXPECT_EQ(
        PortPresence::changes(Entries{{"COM1", "/dev/ttyUSB0"}}, Entries{{"COM1", "/dev/ttyUSB1"}}),
        (Changes{{"COM1", false}, {"COM1", true}}));
}

} // namespace
