// The window's echo of typed keys and of what the reader sends, and the control-character lists.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/LogView.h"
#include "app/frmMain.h"
#include "keyboard/AsciiName.h"
#include "keyboard/Cp1252.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <memory>

using namespace tkl482::test::window;

namespace {

constexpr int kTimerWait = 5000; // the 100 ms timers, with room for a loaded machine

// The log with its colours: blue text in braces, black as it is, anything else marked.
QString colouredLog(const frmMain& w) {
    QStringList lines;
    for (QTextBlock b = child<QTextEdit>(w, "txtView")->document()->begin(); b.isValid();
         b = b.next()) {
        QString line;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QColor c = f.charFormat().foreground().color();
            if (c == QColor(0, 0, 255))
                line += QLatin1Char('{') + f.text() + QLatin1Char('}');
            else if (c == QColor(0, 0, 0))
                line += f.text();
            else
                line += QStringLiteral("(?") + f.text() + QLatin1Char(')');
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Types into whatever has the focus, as the keyboard would. Control characters are typed as
// Ctrl+letter, CR as Enter and ESC as Escape.
void type(const QString& keys) {
    for (const QChar c : keys) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        const char16_t u = c.unicode();
        if (u == '\r')
            QTest::keyClick(target, Qt::Key_Return);
        else if (u == 0x1B)
            QTest::keyClick(target, Qt::Key_Escape);
        else if (u >= 1 && u <= 26)
            QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_A + u - 1), Qt::ControlModifier);
        else
            QTest::keyClick(target, static_cast<char>(u));
    }
}

void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
}

bool timersIdle(const frmMain& w) {
    return !logView(w).TimerAutoEnter.isActive() && !child<QTimer>(w, "TimerAutoRead")->isActive();
}

} // namespace

class frmMainEchoTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    static frmMain& activate(frmMain& w) {
        w.activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&w);
        return w;
    }
    frmMain& open() {
        m_window = std::make_unique<frmMain>(startWith());
        m_window->show();
        return activate(*m_window);
    }
    // A virtual reader found by the window's AutoScan.
    frmMain* openFound() {
        frmMain* const w = openWithReaderFound(m_reader, m_window);
        return w ? &activate(*w) : nullptr;
    }

    // The page holding the widget is shown and the widget takes the focus.
    static void focusOn(frmMain& w, QWidget* widget) {
        for (int i = 0; i < child<QTabWidget>(w, "SSTab1")->count(); ++i) {
            if (child<QTabWidget>(w, "SSTab1")->widget(i)->isAncestorOf(widget))
                child<QTabWidget>(w, "SSTab1")->setCurrentIndex(i);
        }
        widget->setFocus();
        QVERIFY(QTest::qWaitFor([&] {
            return widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget());
        }));
    }

private slots:
    void cleanup() { closeAll(); }

    void typedKeys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("echo");    // right after the keys
        QTest::addColumn<QString>("settled"); // after the line-break timer
        QTest::newRow("digits, then Enter breaks the line later") << "1234\r"
                                                                  << "1234{<CR>}"
                                                                  << "1234{<CR>}\n";
        QTest::newRow("a key after Enter writes the break first, and only once") << "\r5"
                                                                                 << "{<CR>}\n5"
                                                                                 << "{<CR>}\n5";
        QTest::newRow("Ctrl+G is a tag and owes no break") << "\x07x"
                                                           << "{<BEL>}x"
                                                           << "{<BEL>}x";
        QTest::newRow("CR, LF and TAB in a row owe one break") << "\r\x0a\x09"
                                                               << "{<CR><LF><TAB>}"
                                                               << "{<CR><LF><TAB>}\n";
        QTest::newRow("Escape and Backspace are tags") << "a\x1b\x08"
                                                       << "a{<ESC><BS>}"
                                                       << "a{<ESC><BS>}";
    }

    // Keys typed while a check box has the focus: the focus goes to the log with the first key
    // and each key is echoed once.
    void typedKeys() {
        QFETCH(QString, keys);
        QFETCH(QString, echo);
        QFETCH(QString, settled);
        frmMain& w = open();
        focusOn(w, child<QCheckBox>(w, "chkUseRightKeypad"));
        const bool ticked = child<QCheckBox>(w, "chkUseRightKeypad")->isChecked();
        type(keys.left(1));
        QVERIFY(child<QTextEdit>(w, "txtView")->hasFocus());
        type(keys.mid(1));
        QCOMPARE(colouredLog(w), echo);
        QTRY_VERIFY_WITH_TIMEOUT(!logView(w).TimerAutoEnter.isActive(), kTimerWait);
        QCOMPARE(colouredLog(w), settled);
        QVERIFY(!logView(w).LineBreakPending);
        QCOMPARE(child<QCheckBox>(w, "chkUseRightKeypad")->isChecked(), ticked);
    }

    // A key that moves the focus to the log goes to the log, so the reader typing a card while
    // a list or a check box has the focus changes no setting.
    void aKeyThatMovesTheFocusLeavesTheControlAlone() {
        frmMain& w = open();
        focusOn(w, child<QComboBox>(w, "cboBaudRate"));
        const QString speed = child<QComboBox>(w, "cboBaudRate")->currentText();
        type(QStringLiteral("9"));
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), speed);
        focusOn(w, child<QCheckBox>(w, "chkUseRightKeypad"));
        const bool ticked = child<QCheckBox>(w, "chkUseRightKeypad")->isChecked();
        type(QStringLiteral(" "));
        QCOMPARE(child<QCheckBox>(w, "chkUseRightKeypad")->isChecked(), ticked);
        QCOMPARE(colouredLog(w), QStringLiteral("9 "));
    }

    // An open drop-down list is a popup window of its own; keys typed into it are echoed as
    // every key typed while the window is active, and still reach the list.
    void keysTypedIntoAnOpenListAreEchoed() {
        frmMain& w = open();
        focusOn(w, child<QComboBox>(w, "cboLanguage"));
        child<QComboBox>(w, "cboLanguage")->showPopup();
        QWidget* popup = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()); }));
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, 'g');
        QTest::keyClick(target, 'e');
        QCOMPARE(colouredLog(w), QStringLiteral("ge"));
        QVERIFY(QApplication::activePopupWidget()); // the list stayed open
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(colouredLog(w), QStringLiteral("ge{<CR>}"));
        QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
    }

    void enterStartsTheBreakTimer() {
        frmMain& w = open();
        focusOn(w, child<QCheckBox>(w, "chkUseRightKeypad"));
        type(QStringLiteral("12\r"));
        QVERIFY(logView(w).LineBreakPending);
        QVERIFY(logView(w).TimerAutoEnter.isActive());
        // A message after echoed characters starts on a line of its own.
        w.ShowMsg("Write OK");
        QVERIFY(!logView(w).LogLineOpen);
        const QStringList lines = logLines(w);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("12<CR>"));
        QVERIFY(lines[1].endsWith(QStringLiteral(" - Write OK")));
    }

    void typingInATextBoxKeepsTheFocus() {
        frmMain& w = open();
        focusOn(w, child<QLineEdit>(w, "txtOutputID"));
        // The line edit leaves Enter to its parents: still one echo.
        type(QStringLiteral("1A\r"));
        QVERIFY(child<QLineEdit>(w, "txtOutputID")->hasFocus());
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("1A"));
        QCOMPARE(colouredLog(w), QStringLiteral("1A{<CR>}"));
    }

    void aKeyOnTheTabStripIsEchoedOnce() {
        frmMain& w = open();
        for (QTabWidget* tabs : {child<QTabWidget>(w, "SSTab1"), child<QTabWidget>(w, "SSTab2")}) {
            child<QTextEdit>(w, "txtView")->clear();
            child<QTabWidget>(w, "SSTab1")
                ->setCurrentIndex(tabs == child<QTabWidget>(w, "SSTab2") ? 1 : 0);
            focusOn(w, tabs->tabBar());
            QVERIFY(tabs->tabBar()->hasFocus());
            const int page = tabs->currentIndex();
            type(QStringLiteral("7"));
            QCOMPARE(colouredLog(w), QStringLiteral("7"));
            QVERIFY(child<QTextEdit>(w, "txtView")->hasFocus());
            QVERIFY(!logView(w).SkipNextKey);
            // The next key is not swallowed.
            type(QStringLiteral("8"));
            QCOMPARE(colouredLog(w), QStringLiteral("78"));
            QCOMPARE(tabs->currentIndex(), page);
        }
    }

    void theLogEchoesButIsNotEdited() {
        frmMain& w = open();
        focusOn(w, child<QTextEdit>(w, "txtView"));
        type(QStringLiteral("ab\r"));
        QCOMPARE(colouredLog(w), QStringLiteral("ab{<CR>}"));
        QVERIFY(child<QTextEdit>(w, "txtView")->hasFocus());
        // Keys that only move (no character) are left to the log and echo nothing.
        QTest::keyClick(child<QTextEdit>(w, "txtView"), Qt::Key_Left);
        QTest::keyClick(child<QTextEdit>(w, "txtView"), Qt::Key_Delete);
        QCOMPARE(colouredLog(w), QStringLiteral("ab{<CR>}"));
    }

    // Dead keys, compose and input methods commit text: each character is echoed once, and the
    // control still receives it.
    void committedTextIsEchoedOnce() {
        frmMain& w = open();
        focusOn(w, child<TextBoxEx>(w, "txtPrefix"));
        commit(QStringLiteral("\u00E4\u00E9\u20AC"));
        QCOMPARE(colouredLog(w), QStringLiteral("\u00E4\u00E9\u20AC"));
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("\xE4\xE9\x80"));

        // Characters the code page does not hold are echoed as they are.
        child<QTextEdit>(w, "txtView")->clear();
        focusOn(w, child<QLineEdit>(w, "txtOutputString"));
        const QString outside = QStringLiteral("\u03A9") + QString::fromUtf8("\xF0\x9F\x98\x80");
        commit(outside);
        QCOMPARE(colouredLog(w), outside);
        QVERIFY(child<QLineEdit>(w, "txtOutputString")->hasFocus());
    }

    // Ctrl+C after selecting with the mouse copies exactly the selection and adds nothing to the
    // log, wherever the key would otherwise have been echoed.
    void ctrlCCopiesTheLogsSelection_data() {
        QTest::addColumn<QString>("focus"); // where the focus is when Ctrl+C is pressed
        QTest::newRow("the log") << QStringLiteral("txtView");
        QTest::newRow("a button") << QStringLiteral("cmdOpen");
    }
    void ctrlCCopiesTheLogsSelection() {
        QFETCH(QString, focus);
        frmMain& w = open();
        auto* log = child<LogView>(w, "txtView");
        w.ShowMsg("Write TKL482 OK");
        w.ShowMsg("the second line");
        const QString before = log->toPlainText();
        QApplication::clipboard()->setText(QStringLiteral("unchanged"));
        // Drag from inside the first message to inside the second.
        const QTextBlock second = log->document()->findBlockByNumber(1);
        QTextCursor at(log->document());
        at.setPosition(17);
        const QPoint from = log->cursorRect(at).center();
        at.setPosition(second.position() + 15);
        const QPoint to = log->cursorRect(at).center();
        QTest::mousePress(log->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(log->viewport(), to);
        QTest::mouseRelease(log->viewport(), Qt::LeftButton, {}, to);
        const QTextCursor selection = log->textCursor();
        QVERIFY(selection.hasSelection());
        const QString selected = before.mid(selection.selectionStart(),
                                            selection.selectionEnd() - selection.selectionStart());
        QVERIFY2(selected.contains(QLatin1Char('\n')), qPrintable(selected));

        QWidget* target = w.findChild<QWidget*>(focus);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), selected);
        QCOMPARE(log->toPlainText(), before);
        QTest::qWait(300); // past the line-break timer: still nothing added
        QCOMPARE(log->toPlainText(), before);
    }

    // Without a selection Ctrl+C is a key a reader may type: echoed as ever, nothing copied. In
    // a field the user types into, the field has the key as well.
    void ctrlCWithoutASelectionIsEchoed() {
        frmMain& w = open();
        auto* log = child<LogView>(w, "txtView");
        QApplication::clipboard()->setText(QStringLiteral("unchanged"));
        focusOn(w, log);
        type(QStringLiteral("\x03"));
        QCOMPARE(colouredLog(w), QStringLiteral("{<ETX>}"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("unchanged"));

        // A selection in the log does not take the key from a field that has the focus.
        log->selectAll();
        auto* field = child<QLineEdit>(w, "txtOutputString");
        focusOn(w, field);
        field->setText(QStringLiteral("abc"));
        field->selectAll();
        type(QStringLiteral("\x03"));
        QCOMPARE(colouredLog(w), QStringLiteral("{<ETX><ETX>}"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        QVERIFY(field->hasFocus());
    }

    void doubleClickEmptiesTheLogOnly() {
        frmMain& w = open();
        focusOn(w, child<QTextEdit>(w, "txtView"));
        type(QStringLiteral("9\r"));
        QTest::mouseDClick(child<QTextEdit>(w, "txtView")->viewport(), Qt::LeftButton);
        QVERIFY(child<QTextEdit>(w, "txtView")->toPlainText().isEmpty());
        QVERIFY(logView(w).LineBreakPending); // the owed break is still written
        QTRY_COMPARE_WITH_TIMEOUT(colouredLog(w), QStringLiteral("\n"), kTimerWait);
    }

    void packets_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("endChar");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<bool>("autoRead");
        QTest::addColumn<bool>("breakOwed");
        QTest::addColumn<QString>("settled");
        QTest::newRow("LF") << QByteArray("AB") << 10 << "AB{<LF>}" << true << true << "AB{<LF>}\n";
        QTest::newRow("TAB") << QByteArray("AB") << 9 << "AB{<TAB>}" << true << true
                             << "AB{<TAB>}\n";
        QTest::newRow("CR") << QByteArray("AB") << 13 << "AB{<CR>}" << true << true << "AB{<CR>}\n";
        QTest::newRow("time-out") << QByteArray("AB") << -1 << "AB" << false << false << "AB";
        QTest::newRow("control byte inside")
            << QByteArray("A\x1b") << -1 << "A{<ESC>}" << false << false << "A{<ESC>}";
        QTest::newRow("upper half")
            << QByteArray("\x80\xE9") << -1 << "\u20AC\u00E9" << false << false << "\u20AC\u00E9";
    }

    void packets() {
        QFETCH(QByteArray, data);
        QFETCH(int, endChar);
        QFETCH(QString, echo);
        QFETCH(bool, autoRead);
        QFETCH(bool, breakOwed);
        QFETCH(QString, settled);
        frmMain& w = open();
        emit w.link().OnPacket(data, static_cast<qint16>(endChar));
        QCOMPARE(colouredLog(w), echo);
        QCOMPARE(child<QTimer>(w, "TimerAutoRead")->isActive(), autoRead);
        QCOMPARE(logView(w).LineBreakPending, breakOwed);
        QCOMPARE(logView(w).TimerAutoEnter.isActive(), breakOwed);
        QTRY_VERIFY_WITH_TIMEOUT(timersIdle(w), kTimerWait);
        QCOMPARE(colouredLog(w), settled);
    }

    // After a reader line end, the end character of the next packet does not owe a second break
    // and the break timer is not restarted by the packet itself.
    void aLineEndAfterALineEndOwesOneBreak() {
        frmMain& w = open();
        emit w.link().OnChar('A');
        emit w.link().OnPacket(QByteArray(), 13);
        QVERIFY(logView(w).ReaderLineEnded);
        emit w.link().OnPacket(QByteArray(), 10);
        QCOMPARE(colouredLog(w), QStringLiteral("A{<CR><LF>}"));
        QTRY_VERIFY_WITH_TIMEOUT(timersIdle(w), kTimerWait);
        QCOMPARE(colouredLog(w), QStringLiteral("A{<CR><LF>}\n"));
        QVERIFY(!logView(w).ReaderLineEnded);
    }

    void aKeyLineEndLetsReaderCharactersContinue() {
        frmMain& w = open();
        focusOn(w, child<QTextEdit>(w, "txtView"));
        type(QStringLiteral("\r"));
        emit w.link().OnChar('X');
        QCOMPARE(colouredLog(w), QStringLiteral("{<CR>}X"));
        QTRY_VERIFY_WITH_TIMEOUT(!logView(w).TimerAutoEnter.isActive(), kTimerWait);
        QCOMPARE(colouredLog(w), QStringLiteral("{<CR>}X\n"));
    }

    void readerLinesThroughTheSerialLine_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("settled");
        QTest::newRow("AB CR LF") << "41420D0A"
                                  << "AB{<CR><LF>}\n";
        QTest::newRow("CR then X") << "0D58"
                                   << "{<CR>}\nX";
    }

    void readerLinesThroughTheSerialLine() {
        QFETCH(QString, bytes);
        QFETCH(QString, settled);
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        child<QTextEdit>(w, "txtView")->clear();
        logView(w).LogLineOpen = false;
        QVERIFY(reader.sim.ok(QStringLiteral("send ") + bytes));
        QTRY_COMPARE_WITH_TIMEOUT(colouredLog(w), settled, kTimerWait);
        QTRY_VERIFY_WITH_TIMEOUT(timersIdle(w), kTimerWait);
        QCOMPARE(colouredLog(w), settled);
    }

    void pickListsStartEmptyHanded() {
        frmMain& w = open();
        for (QComboBox* list : {child<QComboBox>(w, "cboPrefix"), child<QComboBox>(w, "cboPostfix"),
                                child<QComboBox>(w, "cboOnRemove")}) {
            QCOMPARE(list->count(), 32);
            QCOMPARE(list->currentIndex(), -1);
            QVERIFY(!list->isEditable());
            for (int k = 0; k < 32; ++k) {
                QCOMPARE(list->itemData(k).toInt(), k);
                QCOMPARE(list->itemText(k), GetASCIIName(static_cast<quint8>(k)));
            }
            QCOMPARE(list->itemText(9), QStringLiteral("TAB"));
            QCOMPARE(list->itemText(13), QStringLiteral("CR"));
        }
    }

    void pickListInsertsAtTheCaret_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("15 bytes") << QByteArray("ABCDEFGHIJKLMNO")
                                  << QByteArray("ABC\rDEFGHIJKLMNO");
        QTest::newRow("16 bytes") << QByteArray("ABCDEFGHIJKLMNOP")
                                  << QByteArray("ABCDEFGHIJKLMNOP");
        QTest::newRow("empty") << QByteArray() << QByteArray("\r");
    }

    void pickListInsertsAtTheCaret() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        frmMain& w = open();
        const struct {
            QComboBox* list;
            TextBoxEx* box;
        } pairs[] = {{child<QComboBox>(w, "cboPrefix"), child<TextBoxEx>(w, "txtPrefix")},
                     {child<QComboBox>(w, "cboPostfix"), child<TextBoxEx>(w, "txtPostfix")},
                     {child<QComboBox>(w, "cboOnRemove"), child<TextBoxEx>(w, "txtOnRemove")}};
        for (const auto& p : pairs) {
            p.box->setText(before);
            p.box->setSelStart(qMin(3, static_cast<int>(before.size())));
            p.box->setSelLength(0);
            p.list->setCurrentIndex(13);
            emit p.list->activated(13);
            QCOMPARE(p.box->Text(), after);
            QCOMPARE(p.list->currentIndex(), 13);
        }
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainEchoTest)
#include "frmMainEchoTest.moc"
