// A window test whose first function looks up controls that are not there: run by
// ControlLookupTest.cmake, which checks that only that function failed, naming each missing
// control, and that the functions after it still ran.
#include "ControlLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace tkl482::test::window;

class ControlLookupProbe : public QObject {
    Q_OBJECT

private slots:
    void lookupOfMissingNames() {
        QWidget window;
        auto* const there = new QPushButton(&window);
        there->setObjectName(QStringLiteral("cmdThere"));
        QCOMPARE(child<QPushButton>(window, "cmdThere"), there);
        // Each failed lookup gives a control to act on, and the function runs to its end.
        child<QPushButton>(window, "cmdNowhere")->click();
        child<QCheckBox>(window, "chkRow", 2)->setChecked(true);
        QVERIFY(!child<QCheckBox>(window, "chkRow", 2)->isChecked());
    }
    void laterFunctionsStillRun() { QVERIFY(true); }
};

QTEST_MAIN(ControlLookupProbe)
#include "ControlLookupProbe.moc"
