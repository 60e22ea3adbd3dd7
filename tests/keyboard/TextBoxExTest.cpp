#include "TextBoxEx.h"

#include "Cp1252.h"
#include "KeySequenceView.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <memory>

namespace {

// Display of the box as text plus one letter per character: 'b' tag-blue, 'k' black.
struct Shown {
    QString text;
    QString colors;
};

Shown shown(const TextBoxEx& box) {
    Shown result;
    const auto* view = box.findChild<QTextEdit*>(QStringLiteral("txtView"));
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QColor color = fragment.charFormat().foreground().color();
            result.text += fragment.text();
            const QChar mark = color == QColor(0, 0, 255) ? u'b' : color == Qt::black ? u'k' : u'?';
            result.colors += QString(fragment.length(), mark);
        }
    }
    return result;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int v : values) {
        result.append(static_cast<char>(v));
    }
    return result;
}

} // namespace

class TextBoxExTest : public QObject {
    Q_OBJECT

private:
    TextBoxEx* box = nullptr;
    QTextEdit* view = nullptr;

private slots:
    void init() {
        box = new TextBoxEx;
        view = box->findChild<QTextEdit*>(QStringLiteral("txtView"));
        QVERIFY(view);
    }

    void cleanup() {
        delete box;
        box = nullptr;
    }

    void rendersStoredForm_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("colors");
        QTest::newRow("empty") << QByteArray() << QString() << QString();
        QTest::newRow("A CR a") << bytes({0x41, 0x0D, 0x61}) << "A<CR>a"
                                << "kbbbbk";
        QTest::newRow("CR LF A") << bytes({0x0D, 0x0A, 0x41}) << "<CR><LF>A"
                                 << "bbbbbbbbk";
        QTest::newRow("literal <CR>") << QByteArray("<CR>") << "<CR>"
                                      << "kkkk";
        QTest::newRow("TAB and NUL") << bytes({0x09, 0x00}) << "<TAB><NUL>"
                                     << "bbbbbbbbbb";
        QTest::newRow("high bytes are characters")
            << bytes({0x7F, 0x80, 0x81, 0xE9}) << QString::fromUtf16(u"\x7F\u20AC\u0081\u00E9")
            << "kkkk";
        QTest::newRow("no-break space kept") << bytes({0xA0}) << QString(QChar(0xA0)) << "k";
    }

    void rendersStoredForm() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, display);
        QFETCH(QString, colors);
        box->setText(stored);
        QCOMPARE(shown(*box).text, display);
        QCOMPARE(shown(*box).colors, colors);
        QCOMPARE(box->Text(), stored);
        QCOMPARE(box->TextLength(), stored.size());
        QCOMPARE(box->SelStart(), display.size()); // caret at the end
    }

    void maxLengthCutsAssignedText() {
        box->setMaxLength(16);
        box->setText("ABCDEFGHIJKLMNOPQRST");
        QCOMPARE(box->Text(), QByteArray("ABCDEFGHIJKLMNOP"));
        QCOMPARE(box->TextLength(), 16);
    }

    void loweringMaxLengthCutsAtOnceAndRaisesChange() {
        box->setText(bytes({'a', 0x0D, 'b', 'c'}));
        QSignalSpy change(box, &TextBoxEx::Change);
        box->setMaxLength(2);
        QCOMPARE(box->Text(), bytes({'a', 0x0D}));
        QCOMPARE(shown(*box).text, "a<CR>");
        QVERIFY(change.count() >= 1);
    }

    void fullBoxRefusesTypingWithoutSelection() {
        box->setMaxLength(16);
        box->setText("0123456789ABCDEF");
        QTest::keyClick(view, 'x');
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(box->Text(), QByteArray("0123456789ABCDEF"));
    }

    void fullBoxAcceptsTypingOverSelection() {
        box->setMaxLength(16);
        box->setText("0123456789ABCDEF");
        box->setSelStart(2);
        box->setSelLength(5);
        QTest::keyClick(view, 'x');
        QCOMPARE(box->Text(), QByteArray("01x789ABCDEF"));
    }

    void selTextRefusedWhenEstimateExceedsLimit() {
        box->setMaxLength(16);
        box->setText("0123456789ABCDEF");
        box->setSelStart(0);
        box->setSelLength(5);
        box->setSelText("xy");
        QCOMPARE(box->Text(), QByteArray("0123456789ABCDEF"));
    }

    void selTextInsertsStoredFormAtCaret() {
        box->setText("ab");
        box->setSelStart(1);
        box->setSelText(bytes({0x0D, '<'}));
        QCOMPARE(box->Text(), bytes({'a', 0x0D, '<', 'b'}));
        QCOMPARE(shown(*box).colors, "kbbbbkk");
        QCOMPARE(box->SelStart(), 6);
    }

    void selTextReadsDisplayForm() {
        box->setText(bytes({'a', 0x1B, 'b'}));
        box->setSelStart(1);
        box->setSelLength(5);
        QCOMPARE(box->SelText(), "<ESC>");
    }

    void backspaceAfterTagRemovesWholeTag() {
        box->setText(bytes({'A', 0x0D}));
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(box->Text(), QByteArray("A"));
        QCOMPARE(shown(*box).text, "A");
        QCOMPARE(box->SelStart(), 1);
    }

    void backspaceWorksInFullBoxAndNeverInsertsBs() {
        box->setMaxLength(3);
        box->setText("abc");
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(box->Text(), QByteArray("ab"));
    }

    void deleteInsideTagRemovesWholeTag() {
        box->setText(bytes({'A', 0x0A, 'B'}));
        box->setSelStart(3); // between "<L" and "F>"
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(box->Text(), QByteArray("AB"));
    }

    void letterTypedInsideTagReplacesIt() {
        box->setText(bytes({0x0D}));
        box->setSelStart(2); // between C and R
        QTest::keyClick(view, 'x');
        QCOMPARE(box->Text(), QByteArray("x"));
        QCOMPARE(shown(*box).colors, "k");
    }

    void typedAngleBracketsStayCharacters() {
        QTest::keyClicks(view, "<CR>");
        QCOMPARE(box->Text(), QByteArray("<CR>"));
        QCOMPARE(shown(*box).colors, "kkkk");
    }

    void typedCharacterAfterTagIsBlack() {
        box->setText(bytes({0x0D}));
        QTest::keyClick(view, 'a');
        QCOMPARE(box->Text(), bytes({0x0D, 'a'}));
        QCOMPARE(shown(*box).colors, "bbbbk");
    }

    void keysInsertTheirTags_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 27;
        QTest::newRow("Ctrl+H") << int(Qt::Key_H) << int(Qt::ControlModifier) << 8;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << 2;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier) << 25;
        QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier) << 27;
    }

    void keysInsertTheirTags() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        box->setText("ab");
        box->setSelStart(1);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box->Text(), bytes({'a', code, 'b'}));
    }

    void ctrlAInsertsSohOverPreviousSelection() {
        box->setText("abc");
        box->setSelStart(1);
        box->setSelLength(1);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->Text(), bytes({'a', 0x01, 'c'}));
        QCOMPARE(box->SelLength(), 0);
        QCOMPARE(box->SelStart(), 6);
    }

    void ctrlAInFullBoxWithoutSelectionIsRefused() {
        box->setMaxLength(3);
        box->setText("abc");
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->Text(), QByteArray("abc"));
    }

    void pasteTurnsControlCharactersIntoTags() {
        QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
        view->paste();
        QCOMPARE(box->Text(), bytes({'a', 0x0D, 0x0A, 'b'}));
        QCOMPARE(shown(*box).text, "a<CR><LF>b");
        QCOMPARE(shown(*box).colors, "kbbbbbbbbk");
    }

    void overlongPasteIsCutToLimit() {
        box->setMaxLength(16);
        QApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        view->paste();
        QCOMPARE(box->Text(), QByteArray("ABCDEFGHIJKLMNOP"));
    }

    void copiedTagPastesAsTag() {
        box->setText(bytes({'a', 0x0D}));
        box->setSelStart(0);
        box->setSelLength(5);
        view->copy();
        TextBoxEx other;
        auto* otherView = other.findChild<QTextEdit*>(QStringLiteral("txtView"));
        otherView->paste();
        QCOMPARE(other.Text(), bytes({'a', 0x0D}));
    }

    void characterOutsideCodePageIsRefused() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0142)));
        QApplication::sendEvent(view, &press);
        QCOMPARE(box->Text(), QByteArray());
    }

    void brokenBlueTextIsRepaired_data() {
        QTest::addColumn<QString>("blueText");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("display");
        QTest::newRow("unknown tag dropped") << "<XY>" << QByteArray("ab") << "ab";
        QTest::newRow("stray close dropped") << ">" << QByteArray("ab") << "ab";
        QTest::newRow("unclosed tag dropped") << "<CR" << QByteArray("ab") << "ab";
        // Well-formed content is left as it is shown; only its reading ignores what is no tag.
        QTest::newRow("lower-case tag read") << "<cr>" << bytes({'a', 0x0D, 'b'}) << "a<cr>b";
        QTest::newRow("blue letters ignored") << "zz" << QByteArray("ab") << "azzb";
    }

    void brokenBlueTextIsRepaired() {
        QFETCH(QString, blueText);
        QFETCH(QByteArray, stored);
        QFETCH(QString, display);
        box->setText("ab");
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(1);
        QTextCharFormat blue;
        blue.setForeground(QColor(0, 0, 255));
        cursor.insertText(blueText, blue);
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, display);
    }

    void changeHandlerSeesRepairedText() {
        box->setText(bytes({0x0D}));
        box->setSelStart(2);
        QByteArray seen;
        connect(box, &TextBoxEx::Change, this, [&] { seen = box->Text(); });
        QTest::keyClick(view, 'x');
        QCOMPARE(seen, QByteArray("x"));
    }

    void fullBoxRefusesTypingWithCaretInside_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << QStringLiteral("x");
        QTest::newRow("accented letter") << QString(QChar(0xE9));
        QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600");
    }

    void fullBoxRefusesTypingWithCaretInside() {
        QFETCH(QString, text);
        box->setMaxLength(16);
        box->setText("0123456789ABCDEF");
        box->setSelStart(2);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QCOMPARE(box->Text(), QByteArray("0123456789ABCDEF"));
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(view, &commit);
        QCOMPARE(box->Text(), QByteArray("0123456789ABCDEF"));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(box->Text(), QByteArray("0123456789ABCDEF"));
    }

    // A dead-key accent or an input method delivers its character as a commit, not as a key.
    void inputMethodCommitAfterTagIsStoredBlack() {
        box->setText(bytes({'A', 0x0D}));
        box->setSelStart(0);
        QTest::keyClick(view, Qt::Key_End);
        QInputMethodEvent preedit(QString(QChar(0xB4)), {});
        QApplication::sendEvent(view, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QString(QChar(0xE9)));
        QApplication::sendEvent(view, &commit);
        QInputMethodEvent commit2;
        commit2.setCommitString(QString(QChar(0xE1)));
        QApplication::sendEvent(view, &commit2);
        QCOMPARE(box->Text(), bytes({'A', 0x0D, 0xE9, 0xE1}));
        QCOMPARE(shown(*box).colors, "kbbbbkk");
    }

    void textOutsideCodePageIsRefusedOnEveryPath_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("macron and acute")
            << QString::fromUtf16(u"ab\u0101\u0107") << QByteArray("ab");
        QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600") << QByteArray();
        QTest::newRow("euro kept") << QString::fromUtf16(u"\u20AC1") << bytes({0x80, '1'});
    }

    void textOutsideCodePageIsRefusedOnEveryPath() {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        // Key text of one or two UTF-16 units, character by character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(view, &press);
            i += n - 1;
        }
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, Cp1252::decode(stored));

        box->setText({});
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(view, &commit);
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, Cp1252::decode(stored));

        box->setText({});
        QApplication::clipboard()->setText(text);
        view->paste();
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, Cp1252::decode(stored));
    }

    void pasteIntoFullBoxNeverPushesBytesOut() {
        box->setMaxLength(8);
        box->setText("0123456");
        box->setSelStart(2);
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
        view->paste();
        QCOMPARE(box->Text(), QByteArray("01x23456"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("q"));
        QApplication::sendEvent(view, &commit);
        QCOMPARE(box->Text(), QByteArray("01x23456"));
    }

    void dropMeetsTheSameRules() {
        box->setMaxLength(4);
        box->setText("ab");
        box->resize(300, 30);
        QMimeData data;
        data.setText(QString::fromUtf16(u"\u0142xyz"));
        const QPoint pos = view->cursorRect(view->textCursor()).center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        QCOMPARE(box->Text(), QByteArray("abxy"));
    }

    void undoStopsAtProgramAssignment() {
        QTest::keyClicks(view, "AxB");
        box->setText("A");
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), QByteArray("A"));
        QTest::keyClick(view, 'c');
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), QByteArray("A"));
    }

    void undoOfRepairedEditIsOneStepWithoutWarnings() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*out of range.*")));
        box->setText(bytes({'a', 'b', 0x0D, 'c'}));
        box->setSelStart(4); // between "<C" and "R>"
        QTest::keyClick(view, 'x');
        QCOMPARE(box->Text(), QByteArray("abxc"));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), bytes({'a', 'b', 0x0D, 'c'}));
        QCOMPARE(shown(*box).colors, "kkbbbbk");
        view->redo();
        QCOMPARE(box->Text(), QByteArray("abxc"));
        view->undo();
        view->undo();
        QCOMPARE(box->Text(), bytes({'a', 'b', 0x0D, 'c'}));
    }

    void contextMenuPromisesNoSelectAllShortcut() {
        auto* keyView = box->findChild<KeySequenceView*>(QStringLiteral("txtView"));
        std::unique_ptr<QMenu> menu(keyView->createEditMenu());
        bool hasSelectAll = false;
        for (QAction* action : menu->actions()) {
            QVERIFY2(!action->text().contains(QStringLiteral("Ctrl+A")),
                     qPrintable(action->text()));
            QVERIFY(action->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_A));
            hasSelectAll = hasSelectAll || action->objectName() == QStringLiteral("select-all");
        }
        QVERIFY(hasSelectAll);
    }

    void textAssignmentRaisesChange() {
        QSignalSpy change(box, &TextBoxEx::Change);
        box->setText("abc");
        QVERIFY(change.count() >= 1);
    }
};

QTEST_MAIN(TextBoxExTest)
#include "TextBoxExTest.moc"
