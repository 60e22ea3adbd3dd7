// The window against a reader paced as a line is, at the edges of what one run controls:
// replies an earlier holder of the port left owed, bytes ahead of an image, a device that keeps
// sending, a noisy line while AutoScan asks who is there. Each operation ends exact or NG, and
// a reader is found only with its whole identity.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "link/ucCOMM.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <memory>

using namespace tkl482::test::window;

namespace {
bool anyLogged(const frmMain& w, const QString& part) {
    for (const QString& m : messages(w)) {
        if (m.contains(part))
            return true;
    }
    return false;
}

QString label(const frmMain& w, const char* name) {
    return child<QLabel>(w, name)->text();
}
} // namespace

class frmMainInStepTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    frmMain* openFound() {
        return openWithReaderFound(m_reader, m_window, startWith(), {QStringLiteral("--pace")});
    }
    bool sim(const QString& command) const { return m_reader->sim.ok(command).has_value(); }
    QString counters() const { return m_reader->sim.ok(QStringLiteral("counters")).value_or(""); }

    // The reader's whole configuration, read on a quiet line.
    ReaderConfig truth(frmMain& w) {
        child<QPushButton>(w, "cmdShowTKL482")->click();
        return w.config();
    }

    // A Read that ends exact or NG; true when exact.
    bool readExactOrNg(frmMain& w, const ReaderConfig& truth) {
        w.config() = ReaderConfig{};
        const int before = messages(w).size();
        child<QPushButton>(w, "cmdShowTKL482")->click();
        const QStringList log = messages(w).mid(before);
        const bool ok = log.contains(QString::fromLatin1(WindowTexts::kReadOk));
        if (ok) {
            [&] { QVERIFY2(w.config() == truth, qPrintable(log.join('\n'))); }();
        } else {
            [&] { QVERIFY(log.contains(QString::fromLatin1(WindowTexts::kReadNg))); }();
        }
        return ok;
    }

    // AutoScan finds the reader with its whole identity, or nothing.
    bool scanWholeOrNothing(frmMain& w) {
        const bool found = scanFindsReader(w);
        if (found) {
            [&] {
                QCOMPARE(label(w, "labProduct"), QStringLiteral("TKL-482"));
                QCOMPARE(label(w, "labROMSN"), QStringLiteral("ROM-T1253"));
                QCOMPARE(label(w, "labROMVersion"), QStringLiteral("V1.01R5"));
            }();
        } else {
            [&] {
                QVERIFY(label(w, "labROMSN").isEmpty());
                QVERIFY(!child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
            }();
        }
        return found;
    }

private slots:
    void cleanup() { closeAll(); }

    // An earlier holder gives up on replies the reader is slow to give, and lets go of the
    // port; the reader answers them later, in turn, while the window holds the port.
    void repliesOwedByAnEarlierHolderAreNoAnswer() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("set 160 4142434400")));
        QVERIFY(sim(QStringLiteral("set 211 02")));
        const ReaderConfig good = truth(w);
        QCOMPARE(good.Prefix, QByteArray("ABCD"));
        const char* faults[] = {"slow-reply 2500", "busy-ms 700"};
        const char* offs[] = {"slow-reply off", "busy-ms 0"};
        int found = 0;
        for (int i = 0; i < 2; ++i) {
            w.link().setPortOpen(false);
            {
                ucCOMM earlier;
                earlier.setMSCommMode(false);
                earlier.setCommPort(1);
                earlier.setBaudRate(19200);
                earlier.setPortOpen(true);
                QVERIFY(earlier.PortOpen());
                QVERIFY(sim(QString::fromLatin1(faults[i])));
                for (int k = 0; k < 3; ++k)
                    earlier.Polling(0, true);
                QVERIFY(sim(QString::fromLatin1(offs[i])));
            }
            if (scanWholeOrNothing(w)) {
                ++found;
                readExactOrNg(w, good);
            }
        }
        // Once the owed replies are in, the reader is found again.
        QVERIFY(scanWholeOrNothing(w));
        QVERIFY(readExactOrNg(w, good));
    }

    // A line typed (or one stray byte) ahead of both images of a Quick read, or of every image.
    void bytesAheadOfAnImageAreNeverBelieved() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("set 160 4142434400")));
        const ReaderConfig good = truth(w);
        child<QCheckBox>(w, "chkQuickMode")->setChecked(true);
        for (const char* lead :
             {"lead 30413142324333440D 2", "lead 41 2", "lead 0A 2", "lead 41 on"}) {
            QVERIFY(sim(QString::fromLatin1(lead)));
            QVERIFY2(readExactOrNg(w, good), lead);
            QVERIFY(sim(QStringLiteral("lead off")));
        }
    }

    // A device that answers the polling as a TKL482, then sends without end: AutoScan reports
    // the port NG saying so, in bounded time, and the window is free again.
    void aDeviceThatKeepsSendingHoldsNothing() {
        TKL482_OPEN_FOUND(w, openFound());
        for (const char* byte : {"41", "00"}) {
            QVERIFY(sim(QStringLiteral("power-cycle")));
            QVERIFY(sim(QStringLiteral("flood-after-d %1").arg(QString::fromLatin1(byte))));
            const int before = messages(w).size();
            QElapsedTimer took;
            took.start();
            BoxDismisser boxes;
            child<QPushButton>(w, "cmdAutoScan")->click();
            QVERIFY(took.elapsed() < 30000);
            QVERIFY2(anyLogged(w, QString::fromLatin1(ucCOMM::kKeepsSending)),
                     qPrintable(messages(w).mid(before).join('\n')));
            QVERIFY(!child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
            QVERIFY(label(w, "labROMSN").isEmpty());
            QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
            QVERIFY(!w.busy().running());
            QVERIFY(sim(QStringLiteral("flood-after-d off")));
        }
        QVERIFY(sim(QStringLiteral("power-cycle")));
        QVERIFY(scanWholeOrNothing(w));
    }

    // A device that answers the polling without the product's fields is named by what it sent.
    void aDeviceIsNamedByWhatItSent() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("product ABC-100")));
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QVERIFY(anyLogged(w, QStringLiteral("COM1: ABC-100 is not a TKL482")));
    }

    // At one bit in 100 bytes, AutoScan finds the reader with its whole identity or reports no
    // reader: never a reader without labels.
    void aNoisyLineNeverGivesABlankIdentity() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("noise 1/100 7")));
        int found = 0;
        for (int i = 0; i < 15; ++i)
            found += scanWholeOrNothing(w) ? 1 : 0;
        QVERIFY(found > 0);
    }

    // Found and read on a quiet line: the polling twice, the version twice, two images.
    void aQuickReadRightAfterAutoScanSendsSixFrames() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QCheckBox>(w, "chkQuickMode")->setChecked(true);
        QVERIFY(sim(QStringLiteral("reset-log")));
        QVERIFY(scanFindsReader(w));
        QVERIFY2(counters().startsWith(QStringLiteral("frames=4 ")), qPrintable(counters()));
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, WindowTexts::kReadOk));
        QVERIFY2(counters().startsWith(QStringLiteral("frames=6 ")), qPrintable(counters()));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainInStepTest)
#include "frmMainInStepTest.moc"
