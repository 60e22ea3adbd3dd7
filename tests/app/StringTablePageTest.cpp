// The string-table page on its own: it builds its controls and tells of every edit by a signal.
#include "app/StringTablePage.h"

#include "ControlLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

using tkl482::test::window::child;

class StringTablePageTest : public QObject {
    Q_OBJECT

private slots:
    void editsAreSignalledOnceEach() {
        StringTablePage page;
        // The set-up comes before the spy, so whatever it signals is not counted among the edits.
        page.createBinders();
        page.chooseCardType(0);
        QSignalSpy edited(&page, &StringTablePage::edited);

        // Typed key by key in lower case, while the line checked below holds the ID in upper case.
        QTest::keyClicks(child<QLineEdit>(page, "txtOutputID"), "0a1b2c3d");
        child<QLineEdit>(page, "txtOutputString")->setText(QStringLiteral("door"));
        QCOMPARE(edited.count(), 0); // typing into the fields is no edit of the table
        // click() does nothing on a disabled button, so this check tells a button that stayed
        // disabled from an add that failed.
        QVERIFY(child<QPushButton>(page, "cmdAddOutput")->isEnabled());
        child<QPushButton>(page, "cmdAddOutput")->click();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(page.lineCount(), 1);
        // The whole line is compared, spacing included: the card type in brackets, the eight ID
        // digits, seven spaces and then the string.
        QCOMPARE(page.lines().first().Text, QByteArray("[1K ] 0A1B2C3D       door"));

        // The edit, the check box and the removal below all act on this line, so the selection has
        // to survive each step before the next one.
        page.selectLine(0);
        child<QLineEdit>(page, "txtOutputString")->setText(QStringLiteral("gate"));
        child<QPushButton>(page, "cmdEditOutput")->click();
        QCOMPARE(edited.count(), 2);
        child<QCheckBox>(page, "chkEnabled")->click();
        QCOMPARE(edited.count(), 3);
        child<QPushButton>(page, "cmdRemove")->click();
        QCOMPARE(edited.count(), 4);
        QCOMPARE(page.lineCount(), 0);

        // Filling the list is the program's, not the user's.
        page.fill({{"[1K ] 0A1B2C3D       door", true}});
        QCOMPARE(edited.count(), 4);
        QCOMPARE(page.lineCount(), 1);
    }

    void buildsItsOwnControls() {
        // createBinders() is not called here, so the controls and the five card types must be
        // there from the constructor on.
        StringTablePage page;
        for (const char* name : {"lstTable", "chkEnabled", "txtOutputID", "cboCardType",
                                 "txtOutputString", "cmdAddOutput", "cmdEditOutput", "cmdRemove"})
            QVERIFY2(page.findChild<QWidget*>(QLatin1String(name)), name);
        QCOMPARE(child<QComboBox>(page, "cboCardType")->count(), 5);
    }
};

// Written out instead of using QTEST_MAIN, so that the Fusion style is set before any page is
// built, whatever style the desktop would choose. The application takes ownership of the style
// object.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    StringTablePageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StringTablePageTest.moc"
