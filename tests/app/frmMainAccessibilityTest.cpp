// The window as a screen reader sees it: the accessibility tree the toolkit hands to the
// desktop's accessibility bus, walked from the window. On every page each control has a name
// of its own; the filter pickers give their range as a value; the identity fields read
// "caption: value"; the command buttons show their descriptions as tooltips.
#include "ControlLookup.h"
#include "WindowTestMain.h"
#include "app/frmMain.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using namespace tkl482::test::window;

namespace {
// Roles a user moves to or reads as a control of its own.
bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

// The tab page a widget sits on (the innermost), or the window itself.
QString pageOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (const auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget()))
            return tabs->objectName() + QLatin1Char('/') + tabs->tabText(tabs->indexOf(w));
    }
    return QStringLiteral("window");
}

// What a screen reader says a control is. A drop-down list on Linux gives its current entry as
// its name (the toolkit's choice there); the reader names it by the caption it is labelled by,
// or by the name the window gave it.
QString spokenName(QAccessibleInterface* iface, const QWidget* widget) {
    if (iface->role() != QAccessible::ComboBox)
        return iface->text(QAccessible::Name);
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        if (!other->text(QAccessible::Name).isEmpty())
            return other->text(QAccessible::Name);
    return {};
}

struct Seen {
    QString page;
    QString name;
    QString object;
    QAccessible::Role role;
    QString type;
};

void walk(QAccessibleInterface* iface, QList<Seen>& out) {
    if (!iface || !iface->isValid())
        return;
    const auto* widget = qobject_cast<const QWidget*>(iface->object());
    // A drop-down list's popup is a window of its own, named by its list.
    if (widget && widget->window()->parentWidget())
        return;
    if (widget && isControl(iface->role()))
        out.append({pageOf(widget), spokenName(iface, widget), widget->objectName(), iface->role(),
                    QString::fromLatin1(widget->metaObject()->className())});
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out);
}
} // namespace

class frmMainAccessibilityTest : public QObject {
    Q_OBJECT

    static frmMain::StartInfo diagnose() {
        frmMain::StartInfo start = frmMain::currentStartInfo();
        start.arguments = {QStringLiteral("DIAGNOSE")};
        start.programFolder.clear();
        start.userFolder.clear();
        return start;
    }

private slots:
    void everyControlHasANameOfItsOwnOnItsPage() {
        frmMain w(diagnose());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<Seen> seen;
        walk(QAccessible::queryAccessibleInterface(&w), seen);
        QVERIFY2(seen.size() > 40, qPrintable(QString::number(seen.size())));
        QMap<QString, QString> names; // page + name -> object
        for (const Seen& s : seen) {
            QVERIFY2(!s.name.trimmed().isEmpty(),
                     qPrintable(s.object + " (" + s.type + ", role " +
                                QString::number(static_cast<int>(s.role)) + ") on " + s.page +
                                " has no name"));
            const QString key = s.page + QLatin1Char('|') + s.name;
            QVERIFY2(!names.contains(key), qPrintable(s.object + " and " + names.value(key) +
                                                      " on " + s.page + " are both " + s.name));
            names.insert(key, s.object);
        }
        // The names the rows of the two filter pages and the entry's tick go by.
        QCOMPARE(names.value(QStringLiteral("SSTab2/Hex Filter|Hex Filter Mifare 1K")),
                 QStringLiteral("oCardSNLen_0"));
        QCOMPARE(names.value(QStringLiteral("SSTab2/Dec Filter|Dec Filter 125KHz EM")),
                 QStringLiteral("oCardSNLen_9"));
        QCOMPARE(names.value(QStringLiteral("SSTab1/Convert Table|Enabled")),
                 QStringLiteral("chkEnabled"));
        QCOMPARE(names.value(QStringLiteral("window|Read settings")),
                 QStringLiteral("cmdShowTKL482"));
        QCOMPARE(names.value(QStringLiteral("SSTab1/Convert Table|Read card")),
                 QStringLiteral("cmdReadCardInfo"));
        QCOMPARE(names.value(QStringLiteral("window|Progress")), QStringLiteral("progressBar"));
    }

    void pickersGiveTheirRangeAsAValue() {
        frmMain w(diagnose());
        w.show();
        QAccessibleInterface* picker =
            QAccessible::queryAccessibleInterface(child<QWidget>(w, "oCardSNLen_2"));
        QVERIFY(picker);
        QCOMPARE(picker->role(), QAccessible::Slider);
        QCOMPARE(picker->text(QAccessible::Value), QStringLiteral("digits 1 to 14 of 14"));
        QAccessibleValueInterface* value = picker->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), 14);
        QCOMPARE(value->currentValue().toInt(), 1);
    }

    void identityFieldsReadCaptionAndValue() {
        frmMain w(diagnose());
        w.show();
        child<QLabel>(w, "labROMSN")->setText(QStringLiteral("ROM-T1253"));
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>(w, "labROMSN"))
                     ->text(QAccessible::Name),
                 QStringLiteral("Firmware Serial Number: ROM-T1253"));
        QVERIFY(!QAccessible::queryAccessibleInterface(child<QWidget>(w, "labSource"))
                     ->text(QAccessible::Name)
                     .isEmpty());
    }

    void commandButtonsShowTheirDescriptions() {
        frmMain w(diagnose());
        for (const char* name :
             {"cmdAutoScan", "cmdOpen", "cmdSave", "cmdInitialize", "cmdShowTKL482", "cmdApply",
              "cmdUndoWrite", "cmdTest", "cmdExit", "cmdReadCardInfo"}) {
            auto* button = child<QPushButton>(w, name);
            QVERIFY2(!button->accessibleDescription().isEmpty(), name);
            QCOMPARE(button->toolTip(), button->accessibleDescription());
        }
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainAccessibilityTest)
#include "frmMainAccessibilityTest.moc"
