// The window as built for Windows, under Wine against a virtual reader that the test script
// maps as COM1: AutoScan finds it through Windows' serial device map, Read fills the window,
// a changed setting is written and read back. With TKL482_SCREENSHOT set, the window is also
// photographed after the read.
#include "ControlLookup.h"
#include "app/frmMain.h"
#include "config/reader/ReaderSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using tkl482::test::window::child;

namespace {
bool logged(const frmMain& w, const char* message) {
    return child<QTextEdit>(w, "txtView")->toPlainText().contains(QString::fromLatin1(message));
}
} // namespace

class WineWindowTest : public QObject {
    Q_OBJECT
private slots:
    void autoScanReadWrite() {
        frmMain::StartInfo start = frmMain::currentStartInfo();
        start.programFolder.clear();
        start.userFolder.clear();
        frmMain w(start);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QStringList boxes;    // AutoScan's "not found" box, answered at once
        int discardAsked = 0; // Read over an unwritten change asks first: Yes, as the user would
        QTimer dismiss;
        connect(&dismiss, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->objectName() == QLatin1String("msgConfirmDiscard")) {
                ++discardAsked;
                box->button(QMessageBox::Yes)->click();
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                boxes << box->text();
                ok->click();
            } else {
                boxes << box->text();
                box->reject();
            }
        });
        dismiss.start(20);

        child<QPushButton>(w, "cmdAutoScan")->click();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char(' '))));
        QVERIFY(child<QPushButton>(w, "cmdShowTKL482")->isEnabled());

        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, ReaderSession::kReadOk));
        if (const QString shot = qEnvironmentVariable("TKL482_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(300);
            const QRect frame = w.frameGeometry();
            QVERIFY(w.screen()
                        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                        .save(shot));
        }

        // Another keyboard language, written and read back.
        QComboBox* language = child<QComboBox>(w, "cboLanguage");
        const int other = (language->currentIndex() + 1) % language->count();
        const QString wanted = language->itemText(other);
        language->setCurrentIndex(other);
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, ReaderSession::kWriteOk));
        language->setCurrentIndex((other + 1) % language->count());
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QCOMPARE(discardAsked, 1);
        QCOMPARE(language->currentText(), wanted);
        QVERIFY(boxes.isEmpty());
    }
};

QTEST_MAIN(WineWindowTest)
#include "WineWindowTest.moc"
