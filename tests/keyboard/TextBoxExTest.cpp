/*
 * Tests an edit box that stores bytes but shows control characters as coloured tags, so the byte
 * 0x0D appears as a blue "<CR>" while a typed "<CR>" stays four black characters. Edits go in
 * through the inner text view as keys, input method commits, pastes, drops or direct cursor edits,
 * or through the box's own setters. The tests then compare three things: the stored bytes from
 * Text(), the display, and the colours. Positions such as SelStart count display characters from
 * 0, whereas TextLength and MaxLength count stored bytes.
 */
#include "keyboard/TextBoxEx.h"

#include "keyboard/Cp1252.h"
#include "keyboard/KeySequenceView.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

// Display of the box as text plus one letter per character: 'b' tag-blue, 'k' black.
struct Shown {
    QString text;
    QString colors;
};

// Reads the inner document fragment by fragment, a fragment being a run of text with one format.
// One mark is added per UTF-16 unit, so text and colors line up index by index; a colour other
// than the two expected ones shows as '?'.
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

// Takes ints so that characters and codes up to 0xFF can be mixed in one list. A NUL is kept as
// well, where a QByteArray made from a string literal would end at it.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int v : values) {
        result.append(static_cast<char>(v));
    }
    return result;
}

// One edit a user makes in the box, and the stored form it must leave.
using Edit = std::function<void(TextBoxEx&, QTextEdit&)>;
// The _data functions run before init() has built a box, so an edit cannot hold one. It captures
// its own input by value and receives box and view when the step is run.
struct Step {
    Edit edit;
    QByteArray after;
};
using Steps = QList<Step>;

Edit key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [k, modifiers](TextBoxEx&, QTextEdit& view) { QTest::keyClick(&view, k, modifiers); };
}
Edit key(char c) {
    return [c](TextBoxEx&, QTextEdit& view) { QTest::keyClick(&view, c); };
}
Edit keys(const QString& typed) {
    return [typed](TextBoxEx&, QTextEdit& view) { QTest::keyClicks(&view, typed); };
}
// A key whose text is given as is, as a keyboard layout or a compose key delivers it.
Edit keyText(const QString& text) {
    return [text](TextBoxEx&, QTextEdit& view) {
        // Key_unknown without modifiers leaves the text as the one thing the view can act on,
        // which allows characters that QTest::keyClick() cannot type.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &press);
    };
}
Edit commit(const QString& text) {
    return [text](TextBoxEx&, QTextEdit& view) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&view, &event);
    };
}
Edit paste(const QString& text) {
    return [text](TextBoxEx&, QTextEdit& view) {
        // The clipboard outlives a single test, so the text is set right before the paste and
        // nothing left by an earlier row can get in.
        QApplication::clipboard()->setText(text);
        view.paste();
    };
}
Edit selText(const QByteArray& stored) {
    return [stored](TextBoxEx& box, QTextEdit&) { box.setSelText(stored); };
}

} // namespace

// QTest::addColumn() and QFETCH need a registered meta type for their values. The macro
// specializes a Qt template and therefore has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Steps)

class TextBoxExTest : public QObject {
    Q_OBJECT

private:
    TextBoxEx* box = nullptr;
    // A child of box, which deletes it; init() looks it up again for each new box.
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
        // Three stored bytes become six shown characters, "A", the four of the tag, and "a". The
        // caret is therefore expected at 6, while TextLength() stays 3.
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
        // QTextDocument::toPlainText() turns U+00A0 into an ordinary space. The fragment texts
        // read by shown() keep it, so a lost no-break space is seen in the display as well as in
        // the bytes.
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

    void loweringMaxLengthCutsAtOnceAndRaisesChange() {
        box->setText(bytes({'a', 0x0D, 'b', 'c'}));
        QSignalSpy change(box, &TextBoxEx::Change);
        // The limit counts bytes, not shown characters: "a" and the carriage return fill it,
        // although they take up five characters on screen.
        box->setMaxLength(2);
        QCOMPARE(box->Text(), bytes({'a', 0x0D}));
        QCOMPARE(shown(*box).text, "a<CR>");
        QVERIFY(change.count() >= 1);
    }

    // A box that holds as many bytes as it may: what each way of input does to it.
    void aFullBox_data() {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("selStart"); // -1: the caret stays at the end
        QTest::addColumn<int>("selLength");
        QTest::addColumn<Steps>("steps");
        const QByteArray full("0123456789ABCDEF");
        QTest::newRow("assigned text cut")
            << 16 << QByteArray("ABCDEFGHIJKLMNOPQRST") << -1 << 0 << Steps{};
        QTest::newRow("overlong paste cut")
            << 16 << QByteArray() << -1 << 0
            << Steps{{paste(QStringLiteral("ABCDEFGHIJKLMNOPQRST")), "ABCDEFGHIJKLMNOP"}};
        QTest::newRow("letter at the end refused")
            << 16 << full << -1 << 0 << Steps{{key('x'), full}};
        QTest::newRow("Enter at the end refused")
            << 16 << full << -1 << 0 << Steps{{key(Qt::Key_Return), full}};
        // The selected "23456" goes first, so a full box still takes the letter: 16 - 5 + 1 = 12
        // bytes.
        QTest::newRow("letter over a selection")
            << 16 << full << 2 << 5 << Steps{{key('x'), "01x789ABCDEF"}};
        // The result would hold 16 - 5 + 2 = 13 bytes, yet the write is refused as a whole and the
        // selected characters stay in the box. Typing over a selection, as in the row above, is
        // treated differently.
        QTest::newRow("SelText whose estimate exceeds the limit refused")
            << 16 << full << 0 << 5 << Steps{{selText("xy"), full}};
        QTest::newRow("Backspace works, never inserts BS")
            << 3 << QByteArray("abc") << -1 << 0 << Steps{{key(Qt::Key_Backspace), "ab"}};
        // In this box Ctrl+A enters the control character with code 1 instead of selecting
        // everything. That would be a fourth byte, so the full box refuses it.
        QTest::newRow("Ctrl+A without a selection refused")
            << 3 << QByteArray("abc") << -1 << 0
            << Steps{{key(Qt::Key_A, Qt::ControlModifier), "abc"}};
        // A paste never pushes bytes out: it is cut where the box is full.
        QTest::newRow("paste cut, then a commit refused")
            << 8 << QByteArray("0123456") << 2 << 0
            << Steps{{paste(QStringLiteral("xyz")), "01x23456"},
                     {commit(QStringLiteral("q")), "01x23456"}};
        // With the caret inside, every way a character arrives is refused.
        const std::pair<const char*, QString> characters[] = {
            {"letter", QStringLiteral("x")},
            {"accented letter", QString(QChar(0xE9))},
            {"surrogate pair", QString::fromUtf16(u"\U0001F600")}};
        // The three edits run one after another on the same box, and each has to leave the 16
        // bytes as they are. Putting the caret at 2 shows that the end of the text is not pushed
        // out to make room.
        for (const auto& [name, text] : characters)
            QTest::addRow("caret inside, %s", name)
                << 16 << full << 2 << 0
                << Steps{{keyText(text), full}, {commit(text), full}, {key(Qt::Key_Return), full}};
    }

    void aFullBox() {
        QFETCH(int, maxLength);
        QFETCH(QByteArray, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(Steps, steps);
        // Set before the text, so that the assignment itself is cut; the comparison with
        // text.left(maxLength) below relies on this order.
        box->setMaxLength(maxLength);
        box->setText(text);
        if (selStart >= 0) {
            box->setSelStart(selStart);
            box->setSelLength(selLength);
        }
        QCOMPARE(box->Text(), text.left(maxLength));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            steps[i].edit(*box, *view);
            // Compared by hand so that a failure can name the step and print the bytes in hex,
            // where control characters are visible.
            QVERIFY2(box->Text() == steps[i].after,
                     qPrintable(QStringLiteral("step %1: %2").arg(i).arg(box->Text().toHex())));
        }
        QVERIFY(box->TextLength() <= maxLength);
        QCOMPARE(box->TextLength(), box->Text().size());
    }

    // A tag (a control character shown as "<CR>") is edited as one character, and what is
    // typed beside or inside it stays an ordinary character.
    void editingAroundTags_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("selStart"); // -1: the caret stays at the end
        QTest::addColumn<int>("selLength");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("display"); // empty: not checked
        QTest::addColumn<QString>("colors");  // empty: not checked
        QTest::addColumn<int>("caret");       // -1: not checked
        // The caret stands at 5, behind "A<CR>". One Backspace takes all four characters of the
        // tag and leaves the caret at 1.
        QTest::newRow("Backspace after a tag removes it whole")
            << bytes({'A', 0x0D}) << -1 << 0 << key(Qt::Key_Backspace) << QByteArray("A") << "A"
            << "k" << 1;
        QTest::newRow("Delete inside a tag removes it whole") // between "<L" and "F>"
            << bytes({'A', 0x0A, 'B'}) << 3 << 0 << key(Qt::Key_Delete) << QByteArray("AB") << "AB"
            << "kk" << -1;
        // A letter put between C and R would leave a blue fragment on either side. The whole tag
        // goes instead and the letter takes its place.
        QTest::newRow("letter typed inside a tag replaces it") // between C and R
            << bytes({0x0D}) << 2 << 0 << key('x') << QByteArray("x") << "x"
            << "k" << -1;
        QTest::newRow("typed angle brackets stay characters")
            << QByteArray() << -1 << 0 << keys(QStringLiteral("<CR>")) << QByteArray("<CR>")
            << "<CR>"
            << "kkkk" << -1;
        // QTextEdit gives typed text the format of the character before the caret, which is the
        // blue of the tag here. Had the letter kept it, it would not count as an ordinary
        // character.
        QTest::newRow("character typed after a tag is black")
            << bytes({0x0D}) << -1 << 0 << key('a') << bytes({0x0D, 'a'}) << "<CR>a"
            << "bbbbk" << -1;
        // The carriage return becomes a tag of four characters and "<" stays a single black one,
        // so the caret moves from 1 to 1 + 4 + 1 = 6.
        QTest::newRow("SelText inserts the stored form at the caret")
            << QByteArray("ab") << 1 << 0 << selText(bytes({0x0D, '<'}))
            << bytes({'a', 0x0D, '<', 'b'}) << "a<CR><b"
            << "kbbbbkk" << 6;
        QTest::newRow("Ctrl+A inserts SOH over the selection")
            << QByteArray("abc") << 1 << 1 << key(Qt::Key_A, Qt::ControlModifier)
            << bytes({'a', 0x01, 'c'}) << "a<SOH>c"
            << "kbbbbbk" << 6;
    }

    void editingAroundTags() {
        QFETCH(QByteArray, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(Edit, edit);
        QFETCH(QByteArray, stored);
        QFETCH(QString, display);
        QFETCH(QString, colors);
        QFETCH(int, caret);
        box->setText(text);
        if (selStart >= 0) {
            box->setSelStart(selStart);
            box->setSelLength(selLength);
        }
        // The change handler sees the repaired text, not the half-edited tag.
        QByteArray seen;
        // Connected after the text and selection are set, so that only the edit is observed. A
        // later signal overwrites an earlier one, so seen ends up with the text as it was at the
        // last Change.
        connect(box, &TextBoxEx::Change, this, [&] { seen = box->Text(); });
        edit(*box, *view);
        QCOMPARE(box->Text(), stored);
        QCOMPARE(seen, stored);
        if (!display.isEmpty())
            QCOMPARE(shown(*box).text, display);
        if (!colors.isEmpty())
            QCOMPARE(shown(*box).colors, colors);
        if (caret >= 0) {
            QCOMPARE(box->SelStart(), caret);
            QCOMPARE(box->SelLength(), 0);
        }
    }

    void selTextReadsDisplayForm() {
        box->setText(bytes({'a', 0x1B, 'b'}));
        box->setSelStart(1);
        box->setSelLength(5);
        // Reading and writing differ: SelText() returns the five characters on screen, while
        // setSelText() takes stored bytes, as its row among the tag edits shows.
        QCOMPARE(box->SelText(), "<ESC>");
    }

    void keysInsertTheirTags_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 27;
        // Ctrl with a letter gives the letter's place in the alphabet: H is 8, B is 2, Y is 25.
        // The bracket follows Z in ASCII and so gives 27, the same code as Escape.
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

    void pasteTurnsControlCharactersIntoTags() {
        // The line break must not split the text into two lines: both of its characters become
        // tags, which makes eight blue characters between the two letters.
        QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
        view->paste();
        QCOMPARE(box->Text(), bytes({'a', 0x0D, 0x0A, 'b'}));
        QCOMPARE(shown(*box).text, "a<CR><LF>b");
        QCOMPARE(shown(*box).colors, "kbbbbbbbbk");
    }

    void copiedTagPastesAsTag() {
        box->setText(bytes({'a', 0x0D}));
        box->setSelStart(0);
        // Five characters cover "a" and the whole tag. The other box has to end up with two bytes,
        // not with the five characters "a<CR>" as plain text.
        box->setSelLength(5);
        view->copy();
        TextBoxEx other;
        auto* otherView = other.findChild<QTextEdit*>(QStringLiteral("txtView"));
        otherView->paste();
        QCOMPARE(other.Text(), bytes({'a', 0x0D}));
    }

    void characterOutsideCodePageIsRefused() {
        // U+0142 has no place in the code page. Cp1252::encode() would turn it into a question
        // mark, but a key with this text must leave the box empty.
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
        // A cursor edit goes straight into the document, past key and paste handling, so what is
        // tested is how the box treats its content afterwards. The blue has to match that of real
        // tags, because colour is what separates a tag from typed text.
        QTextCharFormat blue;
        blue.setForeground(QColor(0, 0, 255));
        cursor.insertText(blueText, blue);
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, display);
    }

    // A dead-key accent or an input method delivers its character as a commit, not as a key.
    void inputMethodCommitAfterTagIsStoredBlack() {
        box->setText(bytes({'A', 0x0D}));
        box->setSelStart(0);
        QTest::keyClick(view, Qt::Key_End);
        // The accent first shows as preedit text, which is not part of the document, so 0xB4 must
        // not turn up in the stored bytes. The second commit follows a black character and not a
        // tag, so both situations are covered.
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
            // A surrogate pair has to arrive as one key text of two units; i then skips the second
            // half.
            const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(view, &press);
            i += n - 1;
        }
        QCOMPARE(box->Text(), stored);
        QCOMPARE(shown(*box).text, Cp1252::decode(stored));

        // The box is emptied between the paths so that each starts alike. Commit and paste get the
        // whole string at once and may lose only the characters outside the code page: "ab"
        // survives although the two after it are refused.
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

    void dropMeetsTheSameRules() {
        box->setMaxLength(4);
        box->setText("ab");
        box->resize(300, 30);
        QMimeData data;
        // The first character is outside the code page and must not use up room. Two bytes are
        // free, so "xy" goes in and "z" is cut; counting before filtering would leave only "x".
        data.setText(QString::fromUtf16(u"\u0142xyz"));
        // The assignment left the caret behind "ab", so its rectangle gives a drop point at the
        // end of the text.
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
        // The typed "AxB" must not come back, because assigning text ends the undo history. Ctrl+Z
        // acts as undo here and does not insert code 26, unlike the other Ctrl combinations tested
        // above.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), QByteArray("A"));
        QTest::keyClick(view, 'c');
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), QByteArray("A"));
    }

    void undoOfRepairedEditIsOneStepWithoutWarnings() {
        // QTextCursor::setPosition() reports a bad position only as a warning, which would
        // otherwise go unnoticed; this turns it into a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*out of range.*")));
        box->setText(bytes({'a', 'b', 0x0D, 'c'}));
        box->setSelStart(4); // between "<C" and "R>"
        QTest::keyClick(view, 'x');
        QCOMPARE(box->Text(), QByteArray("abxc"));
        // Typing the letter and removing the broken tag are two changes to the document, but one
        // undo has to take back both and restore the tag with its blue.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), bytes({'a', 'b', 0x0D, 'c'}));
        QCOMPARE(shown(*box).colors, "kkbbbbk");
        view->redo();
        QCOMPARE(box->Text(), QByteArray("abxc"));
        view->undo();
        // The first undo takes back the redone edit. The second finds nothing left, since the
        // assignment of the text is not an undo step, and must change nothing.
        view->undo();
        QCOMPARE(box->Text(), bytes({'a', 'b', 0x0D, 'c'}));
    }

    void contextMenuPromisesNoSelectAllShortcut() {
        // Ctrl+A enters a control character in this view, so a menu that named it as the shortcut
        // for selecting all would mislead. The entry itself must stay; it is found by its object
        // name, which does not depend on the language.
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

    // Tags and characters take the palette's colours, also when the palette changes under
    // text already shown: a dark palette keeps them readable, and the text stays as it was.
    void colouredFromThePalette() {
        box->setText("A\rB");
        QCOMPARE(shown(*box).colors, QStringLiteral("kbbbbk"));
        QPalette dark = box->palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Link, QColor(120, 180, 255));
        QSignalSpy change(box, &TextBoxEx::Change);
        box->setPalette(dark);
        // shown() knows only the default blue and black and would give '?' throughout, so the runs
        // are marked here by the dark palette's Link and Text colours.
        QString marks;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QColor c = it.fragment().charFormat().foreground().color();
                const QChar mark = c == QColor(120, 180, 255)   ? u'L'
                                   : c == QColor(230, 230, 230) ? u'T'
                                                                : u'?';
                marks += QString(it.fragment().length(), mark);
            }
        }
        QCOMPARE(marks, QStringLiteral("TLLLLT"));
        QCOMPARE(box->Text(), QByteArray("A\rB"));
        QCOMPARE(change.count(), 0);
        // Typed after the change, in the new colours too.
        box->setSelStart(6);
        QTest::keyClicks(view, "C");
        QCOMPARE(box->Text(), QByteArray("A\rBC"));
        const QTextBlock last = view->document()->lastBlock();
        // At the end of a block charFormat() describes the character before the cursor, which is
        // the "C" just typed.
        QTextCursor at(last);
        at.movePosition(QTextCursor::EndOfBlock);
        QCOMPARE(at.charFormat().foreground().color(), QColor(230, 230, 230));
    }

    void textAssignmentRaisesChange() {
        QSignalSpy change(box, &TextBoxEx::Change);
        // At least one signal is asked for, not exactly one, so the number per assignment is left
        // open.
        box->setText("abc");
        QVERIFY(change.count() >= 1);
    }
};

// Creates the QApplication that widgets and the clipboard need, then runs the private slots. The
// .moc file is included afterwards because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TextBoxExTest)
#include "TextBoxExTest.moc"
