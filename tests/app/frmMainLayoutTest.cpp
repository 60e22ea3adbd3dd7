// The window's layout at the screen's scale (run at 96 and at 144 dpi): fixed size, nothing
// clipped on any page, and a picture of each page for a person to look at.
#include "ControlLookup.h"
#include "WindowTestMain.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabWidget>

using tkl482::test::window::child;

class frmMainLayoutTest : public QObject {
    Q_OBJECT

private:
    // Every visible caption-bearing control gets at least the room its text needs.
    static QStringList clipped(const QWidget* root) {
        QStringList out;
        const auto widgets = root->findChildren<QWidget*>();
        for (const QWidget* w : widgets) {
            if (!w->isVisible())
                continue;
            if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w) &&
                !qobject_cast<const QComboBox*>(w))
                continue;
            const QSize need = w->minimumSizeHint();
            if (w->width() < need.width() || w->height() < need.height())
                out << QStringLiteral("%1 '%2' %3x%4 < %5x%6")
                           .arg(w->objectName(), w->property("text").toString())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(need.width())
                           .arg(need.height());
        }
        return out;
    }

    static void save(QWidget& window, const QString& name) {
        const QString dir = qEnvironmentVariable("TKL482_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void everyPageFitsItsControls() {
        frmMain::StartInfo start = frmMain::currentStartInfo();
        start.arguments = {QStringLiteral("/diagnose")}; // every control visible
        start.programFolder.clear();                     // no last configuration restored or kept
        start.userFolder.clear();
        frmMain window(start);
        // Lines in the string table, to see them under their heading.
        window.config().Convert[0] = {1, "0A1B2C3D", "Door 1"};
        window.config().Convert[1] = {245, "0011223344", "Guest"};
        window.config().Convert[2] = {3, "01020304050607", "Lift"};
        QVERIFY(window.ShowTKL482());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.minimumSize(), window.maximumSize());

        auto* const pages = child<QTabWidget>(window, "SSTab1");
        auto* const filterPages = child<QTabWidget>(window, "SSTab2");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            const int inner = page == 1 ? filterPages->count() : 1;
            for (int sub = 0; sub < inner; ++sub) {
                if (page == 1)
                    filterPages->setCurrentIndex(sub);
                QCoreApplication::processEvents();
                const QStringList bad = clipped(&window);
                QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
                save(window, QStringLiteral("page%1-%2").arg(page).arg(sub));
            }
        }
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainLayoutTest)
#include "frmMainLayoutTest.moc"
