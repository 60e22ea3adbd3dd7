// The window's layout at the screen's scale (run at 96, 120 and 144 dpi): nothing clipped on any
// page at the size it opens with nor at its minimum size, a minimum that fits a small laptop
// screen, the log taking the extra height, every control named for a screen reader, and a
// picture of each page for a person to look at.
#include "ControlLookup.h"
#include "WindowTestMain.h"
#include "app/frmMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTextEdit>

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

    static frmMain::StartInfo everyControl() {
        frmMain::StartInfo start = frmMain::currentStartInfo();
        start.arguments = {QStringLiteral("/diagnose")}; // every control visible
        start.programFolder.clear();                     // no last configuration restored or kept
        start.userFolder.clear();
        return start;
    }

    // Every page and filter page in turn: nothing clipped, and a picture of it.
    void checkEveryPage(frmMain& window, const QString& shotPrefix) {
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
                save(window, shotPrefix + QStringLiteral("page%1-%2").arg(page).arg(sub));
            }
        }
    }

    // What a screen reader says for a control: its own accessible name, else the caption
    // linked to it. A list's or a box's own text is its value, not its name.
    static QString spokenName(QWidget* widget) {
        if (!widget->accessibleName().isEmpty())
            return widget->accessibleName();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface)
            return {};
        for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
            Q_UNUSED(relation);
            if (!other->text(QAccessible::Name).isEmpty())
                return other->text(QAccessible::Name);
        }
        const QAccessible::Role role = iface->role();
        const bool textIsName = role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                                role == QAccessible::RadioButton || role == QAccessible::PageTab ||
                                role == QAccessible::PageTabList;
        return textIsName ? iface->text(QAccessible::Name).remove(QLatin1Char('&')) : QString();
    }

private slots:
    void everyPageFitsItsControls() {
        frmMain window(everyControl());
        // Lines in the string table, to see them under their heading.
        window.config().Convert[0] = {1, "0A1B2C3D", "Door 1"};
        window.config().Convert[1] = {245, "0011223344", "Guest"};
        window.config().Convert[2] = {3, "01020304050607", "Lift"};
        QVERIFY(window.ShowTKL482());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkEveryPage(window, QString());
        // The same at the smallest size the window takes.
        window.resize(window.minimumSize());
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), window.minimumSize());
        checkEveryPage(window, QStringLiteral("minimum-"));
    }

    // A 1366x768 laptop screen at 125 %: the window's minimum, in the screen's pixels, leaves
    // room for a title bar and a task bar (about 40 pixels each at that scale).
    void theMinimumFitsA1366By768ScreenAt125Percent() {
        frmMain window(everyControl());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double scale =
            qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        if (scale < 1.25)
            QSKIP("checked at a scale of 1.25 and more");
        const QSize minimum = window.minimumSize();
        const int kTitleAndTaskBar = 2 * 40;
        QVERIFY2(
            minimum.width() * 1.25 <= 1366 && minimum.height() * 1.25 <= 768 - kTitleAndTaskBar,
            qPrintable(QStringLiteral("minimum %1x%2").arg(minimum.width()).arg(minimum.height())));
        QVERIFY(window.maximumSize().width() > minimum.width());
        QVERIFY(window.maximumSize().height() > minimum.height());
    }

    // Height added to the window beyond the size it opens with goes to the log; the settings
    // keep theirs.
    void theLogTakesTheExtraHeight() {
        frmMain window(everyControl());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(window.sizeHint());
        QCoreApplication::processEvents();
        auto* const log = child<QTextEdit>(window, "txtView");
        auto* const pages = child<QTabWidget>(window, "SSTab1");
        const int logHeight = log->height();
        const int pagesHeight = pages->height();
        window.resize(window.width(), window.height() + 200);
        QCoreApplication::processEvents();
        QCOMPARE(log->height(), logHeight + 200);
        QCOMPARE(pages->height(), pagesHeight);
    }

    void everyControlIsNamedForAScreenReader() {
        frmMain window(everyControl());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList unnamed;
        const auto widgets = window.findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() ||
                !widget->isVisibleTo(&window) || widget->window() != &window)
                continue;
            if (spokenName(widget).isEmpty())
                unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                         widget->metaObject()->className());
        }
        // The identity fields are named by their captions and say their values.
        const struct {
            const char* name;
            const char* caption;
        } identity[] = {{"labProduct", "Product Name"},
                        {"labROMSN", "Firmware Serial Number"},
                        {"labROMVersion", "Firmware Version"},
                        {"labPort", "COM Port"}};
        for (const auto& f : identity) {
            auto* field = child<QLabel>(window, f.name);
            field->setText(QStringLiteral("V9.99R9"));
            const QString spoken =
                QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
            if (spoken != QString::fromLatin1(f.caption) + QStringLiteral(": V9.99R9"))
                unnamed << QString::fromLatin1(f.name) + QStringLiteral(" says ") + spoken;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        for (const char* name : {"cmdAutoScan", "cmdOpen", "cmdSave", "cmdInitialize",
                                 "cmdShowTKL482", "cmdApply", "cmdUndoWrite", "cmdTest", "cmdExit"})
            QVERIFY2(!child<QWidget>(window, name)->accessibleDescription().isEmpty(), name);
        // A list is named by its caption, not by the value it shows.
        QCOMPARE(spokenName(child<QWidget>(window, "cboBaudRate")), QStringLiteral("BaudRate"));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainLayoutTest)
#include "frmMainLayoutTest.moc"
