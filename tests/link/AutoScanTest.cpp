// AutoScan against scripted readers on several pseudo-terminals.
#include "LinkFixture.h"
#include "ScanMemory.h"
#include "link/SettingsStore.h"

namespace {
// A reader that answers only at the speed it runs at.
struct Reader {
    explicit Reader(int speed, QByteArray identity = "A,TKL-482 V1.0")
        : speed(speed), identity(std::move(identity)) {
        peer.respond = [this](const QByteArray& f) {
            if (f == QByteArray("\x02"
                                "D\r"))
                ++polls;
            if (peer.lineSpeed() != this->speed || f != QByteArray("\x02"
                                                                   "D\r"))
                return QByteArray();
            return '\x02' + this->identity + '\r';
        };
    }
    PtyPeer peer;
    int speed;
    QByteArray identity;
    int polls = 0;
};

class AutoScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        forgetLastReader();
        QObject::connect(&m_link, &ucCOMM::OnScan,
                         [this](const QByteArray& m) { m_messages.push_back(m); });
    }
    void TearDown() override { forgetLastReader(); }

    static QByteArray entry(int port, const PtyPeer& peer) {
        return "COM" + QByteArray::number(port) + "=" + peer.slavePath().toLocal8Bit();
    }

    ucCOMM m_link;
    std::vector<QByteArray> m_messages;
};

const QByteArray kSpeeds = "2400,4800,9600,14400,19200";

TEST_F(AutoScanTest, FindsTheReaderOnTheSecondPortAndRemembersIt) {
    Reader other(2400, "A,SOMETHING ELSE");
    Reader reader(9600);
    ScopedPorts map(entry(3, other.peer) + ";" + entry(5, reader.peer));
    ASSERT_TRUE(m_link.AutoScan("TKL*482*", true, kSpeeds));
    EXPECT_TRUE(m_link.PortOpen());
    EXPECT_EQ(m_link.CommPort(), 5);
    EXPECT_EQ(m_link.BaudRate(), 9600);
    EXPECT_EQ(m_link.AutoScanReceive(), "TKL-482 V1.0");
    EXPECT_EQ(m_link.VexaTimeout(), 500);
    // COM1 (the default last port) is not in the map and opens nowhere; COM3 is tried at
    // every speed, the last speed 19200 first.
    const std::vector<QByteArray> expected = {
        "Scan COM3, BaudRate=19200", "Scan COM3, BaudRate=2400",
        "Scan COM3, BaudRate=4800",  "Scan COM3, BaudRate=9600",
        "Scan COM3, BaudRate=14400", "Scan COM5, BaudRate=19200",
        "Scan COM5, BaudRate=2400",  "Scan COM5, BaudRate=4800",
        "Scan COM5, BaudRate=9600",  "Found a reader"};
    EXPECT_EQ(m_messages, expected);

    // Next time the remembered port and speed are tried first: one polling round trip.
    m_link.setPortOpen(false);
    m_messages.clear();
    reader.polls = 0;
    ASSERT_TRUE(m_link.AutoScan("tkl*482*", true, kSpeeds));
    EXPECT_EQ(m_messages, (std::vector<QByteArray>{"Scan COM5, BaudRate=9600", "Found a reader"}));
    EXPECT_EQ(reader.polls, 1);
}

TEST_F(AutoScanTest, NoReaderTriesEveryCandidateAndClosesThePort) {
    PtyPeer a, b;
    ScopedPorts map(entry(1, a) + ";" + entry(2, b));
    m_link.setVexaTimeout(2000);
    EXPECT_FALSE(m_link.AutoScan("TKL*482*", true, "9600"));
    EXPECT_EQ(m_messages,
              (std::vector<QByteArray>{"Scan COM1, BaudRate=19200", "Scan COM1, BaudRate=9600",
                                       "Scan COM2, BaudRate=19200", "Scan COM2, BaudRate=9600"}));
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_EQ(m_link.VexaTimeout(), 2000);
}

TEST_F(AutoScanTest, TheStoredPortDecidesWhereTheScanStarts) {
    struct Case {
        const char* lastPort;
        std::vector<QByteArray> ports;
    };
    const std::vector<Case> cases = {
        {"2", {"COM2", "COM1"}},
        {"0", {"COM1", "COM2"}},  // no remembered port: the list as it comes
        {"20", {"COM1", "COM2"}}, // out of range: passed over
    };
    PtyPeer a, b;
    ScopedPorts map(entry(1, a) + ";" + entry(2, b) + ";XYZ=/dev/null;" + entry(3, b));
    for (const auto& c : cases) {
        SettingsStore::SaveSetting("TKL*482*", "LastPort", c.lastPort);
        m_messages.clear();
        EXPECT_FALSE(m_link.AutoScan("TKL*482*", true, "19200"));
        std::vector<QByteArray> ports;
        for (const auto& m : m_messages)
            ports.push_back(m.mid(5, 4));
        // The list ends at its first entry that is not a COM name.
        EXPECT_EQ(ports, c.ports) << c.lastPort;
    }
}

TEST_F(AutoScanTest, APlainPatternMatchesAnyIdentityContainingIt) {
    Reader reader(19200, "A,MODEL 482 REV B");
    ScopedPorts map(entry(1, reader.peer));
    EXPECT_TRUE(m_link.AutoScan("482", true, "19200"));
    EXPECT_EQ(m_messages.size(), 2u);
}

TEST_F(AutoScanTest, CancelDuringAPollEndsTheScan) {
    PtyPeer a, b;
    ScopedPorts map(entry(1, a) + ";" + entry(2, b));
    QTimer::singleShot(200, [&] { m_link.Cancel = true; });
    EXPECT_FALSE(m_link.AutoScan("TKL*482*", true, kSpeeds));
    EXPECT_EQ(m_messages, std::vector<QByteArray>{"Scan COM1, BaudRate=19200"});
    EXPECT_FALSE(m_link.PortOpen());
}

// The scan with hooks: the identity exchange decides, each speed is told before it is tried,
// and the report says what each port gave.
TEST_F(AutoScanTest, TheReportNamesWhatEachPortGave) {
    Reader other(2400, "A,ABC-100,00");
    PtyPeer silent;
    ScopedPorts map("COM1=/nonexistent/tkl482-reader;" + entry(2, silent) + ";" +
                    entry(3, other.peer));
    ReaderSearch::Hooks hooks;
    hooks.ask = [](ucCOMM& link) {
        const QByteArray polled = link.Polling(0, true);
        return ReaderSearch::Answer{polled.isEmpty() ? ReaderSearch::Reply::Silent
                                                     : ReaderSearch::Reply::OtherProduct,
                                    polled};
    };
    std::vector<QByteArray> tried;
    hooks.trying = [&](int port, qint32 speed) {
        tried.push_back("COM" + QByteArray::number(port) + "@" + QByteArray::number(speed));
    };
    const ReaderSearch::Report report = m_link.Scan("TKL*482*", "2400", hooks);
    EXPECT_FALSE(report.found);
    EXPECT_FALSE(report.stopped);
    ASSERT_EQ(report.ports.size(), 3);
    EXPECT_EQ(report.ports[0].outcome, ReaderSearch::Outcome::CannotOpen);
    EXPECT_FALSE(report.ports[0].openError.isEmpty());
    EXPECT_EQ(report.ports[1].outcome, ReaderSearch::Outcome::Silent);
    EXPECT_EQ(report.ports[1].device, silent.slavePath());
    EXPECT_EQ(report.ports[2].outcome, ReaderSearch::Outcome::OtherProduct);
    EXPECT_EQ(report.ports[2].polled, "ABC-100,00");
    // Each port at each speed until something answered.
    EXPECT_EQ(tried,
              (std::vector<QByteArray>{"COM2@19200", "COM2@2400", "COM3@19200", "COM3@2400"}));
    EXPECT_FALSE(m_link.PortOpen());
}

TEST_F(AutoScanTest, AStopAskedByTheHolderEndsTheScanAtOnce) {
    PtyPeer a, b;
    ScopedPorts map(entry(1, a) + ";" + entry(2, b));
    ReaderSearch::Hooks hooks;
    hooks.ask = [](ucCOMM& link) {
        return ReaderSearch::Answer{ReaderSearch::Reply::Silent, link.Polling(0, true)};
    };
    // The holder's stop, as the window's Stop button asks it: the wait in progress ends too.
    hooks.trying = [&](int, qint32) {
        QTimer::singleShot(50, &m_link, [this] { m_link.requestStop(); });
    };
    SystemTickSource real;
    const quint32 start = real.GetTickCount();
    const ReaderSearch::Report report = m_link.Scan("TKL*482*", kSpeeds, hooks);
    const quint32 took = real.GetTickCount() - start;
    m_link.clearStop();
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(m_messages, std::vector<QByteArray>{"Scan COM1, BaudRate=19200"});
    EXPECT_FALSE(m_link.PortOpen());
    // Well inside one reply wait of 500 ms per speed, with a margin for a loaded machine.
    EXPECT_LT(took, 1500u);
}

TEST_F(AutoScanTest, AChatteringPortDoesNotHoldTheScan) {
    // A device on COM1 sends a byte every 100 ms for 10 s; the reader is on COM2.
    PtyPeer chatty;
    Reader reader(19200);
    ScopedPorts map(entry(1, chatty) + ";" + entry(2, reader.peer));
    int sent = 0;
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] {
        if (++sent > 100)
            chatter.stop();
        else
            chatty.write("x");
    });
    chatter.start(100);
    SystemTickSource real;
    const quint32 start = real.GetTickCount();
    EXPECT_TRUE(m_link.AutoScan("TKL*482*", true, "19200"));
    const quint32 took = real.GetTickCount() - start;
    chatter.stop();
    EXPECT_EQ(m_link.CommPort(), 2);
    // One bounded poll on COM1 (1.5 s), with a margin for a loaded machine.
    EXPECT_LT(took, 5000u);
}
} // namespace
