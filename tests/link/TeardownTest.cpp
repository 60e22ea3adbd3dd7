// Destroying the link, or everything that holds it, while one of its waits runs. Each wait
// lets events run, and a timer is an event: the wait must notice that the link has gone and
// unwind without touching it. Run under AddressSanitizer to see the difference.
#include "Frames.h"
#include "PtyPeer.h"
#include "ScanMemory.h"
#include "SimProcess.h"
#include "config/model/ReaderConfig.h"
#include "config/reader/MessageSink.h"
#include "config/reader/modTKL482.h"
#include "link/TickSource.h"
#include "link/ucCOMM.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using tkl482::test::framed;
using tkl482::test::ScopedPorts;
using tkl482::test::withChecksum;

namespace {
class TeardownTest : public ::testing::Test {
protected:
    TeardownTest() : m_map("COM1=" + m_peer.slavePath()) {}

    void open() {
        m_link->setCommPort(1);
        m_link->setBaudRate(19200);
        m_link->setPortOpen(true);
        ASSERT_TRUE(m_link->PortOpen());
        QObject::connect(m_link.get(), &ucCOMM::OnError, [this] { ++m_errors; });
    }

    // Nothing is raised by a link that has gone.
    bool silentSinceDestruction() const { return m_errors + m_scans == m_eventsAtDestruction; }

    // Destroys the link from the event loop after ms, and notes when.
    void destroyLinkAfter(int ms) {
        QTimer::singleShot(ms, [this] {
            m_link.reset();
            m_destroyedAt = m_real.GetTickCount();
            m_eventsAtDestruction = m_errors + m_scans;
        });
    }

    // Milliseconds from the destruction to now.
    quint32 sinceDestruction() { return m_real.GetTickCount() - m_destroyedAt; }

    PtyPeer m_peer;
    ScopedPorts m_map;
    std::unique_ptr<ucCOMM> m_link = std::make_unique<ucCOMM>();
    SystemTickSource m_real;
    quint32 m_destroyedAt = 0;
    int m_errors = 0;
    int m_scans = 0;
    int m_eventsAtDestruction = -1;
};

TEST_F(TeardownTest, DuringACommandsWait) {
    open();
    m_link->setVexaTimeout(5000);
    destroyLinkAfter(100);
    ucCOMM* link = m_link.get();
    EXPECT_EQ(link->SendVexaCMD("V"), "");
    EXPECT_EQ(m_link, nullptr);
    EXPECT_TRUE(silentSinceDestruction());
    EXPECT_LT(sinceDestruction(), 1000u);
}

TEST_F(TeardownTest, DuringARegisterReadsRetries) {
    // In the first wait, in the pause before the retry's frame, in the second wait.
    for (const int ms : {100, 330, 700}) {
        m_link = std::make_unique<ucCOMM>();
        open();
        m_link->setVexaTimeout(300);
        destroyLinkAfter(ms);
        ucCOMM* link = m_link.get();
        quint8 value = 42;
        EXPECT_FALSE(link->GetRegister(209, value)) << ms;
        EXPECT_EQ(value, 42) << ms;
        EXPECT_EQ(m_link, nullptr) << ms;
        EXPECT_TRUE(silentSinceDestruction()) << ms;
        EXPECT_LT(sinceDestruction(), 1000u) << ms;
    }
}

TEST_F(TeardownTest, DuringABlockRead) {
    open();
    m_peer.respond = [](const QByteArray& f) {
        return f == framed("B20") ? framed(withChecksum("A41")) : QByteArray();
    };
    destroyLinkAfter(150);
    ucCOMM* link = m_link.get();
    QByteArray values(4, '\x55');
    EXPECT_FALSE(link->GetRegisterEx(0x20, values)); // the first answers, then silence
    EXPECT_EQ(values, QByteArray("A\x55\x55\x55"));
    EXPECT_EQ(m_link, nullptr);
}

TEST_F(TeardownTest, DuringADump) {
    open();
    // Half an image, then nothing: the wait is still running when the link goes.
    m_peer.respond = [](const QByteArray&) { return QByteArray(256, '\x11'); };
    destroyLinkAfter(300);
    ucCOMM* link = m_link.get();
    QByteArray image(512, '\0');
    EXPECT_FALSE(link->Dump(image));
    EXPECT_EQ(m_link, nullptr);
    EXPECT_LT(sinceDestruction(), 1000u);
}

TEST_F(TeardownTest, DuringAutoScan) {
    forgetLastReader();
    PtyPeer other;
    ScopedPorts map("COM1=" + m_peer.slavePath() + ";COM2=" + other.slavePath());
    // Second speed of the first port, and the second port.
    for (const int ms : {700, 1700}) {
        m_link = std::make_unique<ucCOMM>();
        QObject::connect(m_link.get(), &ucCOMM::OnScan, [this] { ++m_scans; });
        destroyLinkAfter(ms);
        ucCOMM* link = m_link.get();
        EXPECT_FALSE(link->AutoScan("TKL*482*", true, "2400,9600")) << ms;
        EXPECT_EQ(m_link, nullptr) << ms;
        EXPECT_LT(sinceDestruction(), 1000u) << ms;
        EXPECT_TRUE(silentSinceDestruction()) << ms;
    }
    forgetLastReader();
}

// The window holds the link, the register module and the record together; closing it
// during a read-all or write-all destroys all three.
struct Owner : MessageSink {
    Owner() { module.InitTKL482(this, &link); }
    void ShowMsg(const QByteArray&) override { ++lines; }
    ucCOMM link;
    modTKL482 module;
    ReaderConfig config;
    int lines = 0;
};

class OwnerTeardownTest : public TeardownTest {
protected:
    void SetUp() override {
        m_link.reset();
        m_owner = std::make_unique<Owner>();
        m_owner->link.setCommPort(1);
        m_owner->link.setBaudRate(19200);
        m_owner->link.setPortOpen(true);
        ASSERT_TRUE(m_owner->link.PortOpen());
        // A reader that takes 20 ms for every answer.
        m_peer.respond = [this](const QByteArray& f) {
            const QByteArray text = f.mid(1, f.size() - 2);
            QByteArray reply;
            if (text == "V")
                reply = framed("A,ROM-T1253,V1.01R5");
            else if (text == "D")
                reply = framed("A,TKL-482,00");
            else if (text.startsWith('B'))
                reply = framed(withChecksum("A01"));
            else if (text.startsWith('C'))
                reply = framed("A");
            m_peer.writeLater(20, reply);
            return QByteArray();
        };
    }

    void destroyOwnerAfter(int ms) {
        QTimer::singleShot(ms, [this] {
            m_owner.reset();
            m_destroyedAt = m_real.GetTickCount();
        });
    }

    std::unique_ptr<Owner> m_owner;
};

TEST_F(OwnerTeardownTest, DuringAFullReadAll) {
    destroyOwnerAfter(400);
    Owner* owner = m_owner.get();
    EXPECT_FALSE(owner->module.GetTKL482Info(owner->config, false));
    EXPECT_EQ(m_owner, nullptr);
    EXPECT_LT(sinceDestruction(), 1000u);
}

TEST_F(OwnerTeardownTest, DuringAWriteAll) {
    destroyOwnerAfter(400);
    Owner* owner = m_owner.get();
    ReaderConfig wanted;
    wanted.Prefix = "ABC";
    EXPECT_FALSE(owner->module.SetTKL482Info(wanted, false));
    EXPECT_EQ(m_owner, nullptr);
    EXPECT_LT(sinceDestruction(), 1000u);
}
} // namespace
