#include "controls/clsTextFMT.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <limits>

// Qt Test runs each private slot as a test, with init and cleanup around every data row. A slot
// ending in _data supplies the rows for the slot of the same name.
class clsTextFMTTest : public QObject {
    Q_OBJECT

private:
    struct Report {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    // The binder is created as a child of the box, so deleting the box deletes both.
    QLineEdit* box = nullptr;
    clsTextFMT* fmt = nullptr;
    QList<Report> reports;

    // Key text of one character, possibly of two UTF-16 units.
    void keyText(const QString& text) {
        // Sent as a raw event because QTest::keyClick carries a single char and could not deliver
        // a surrogate pair.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    }

    // What a dead key or an input method delivers.
    void commit(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(box, &event);
    }

    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        box->paste();
    }

    void type(const QString& keys) {
        for (QChar c : keys) {
            // Only Latin-1 characters survive this conversion; keyText and commit serve for the
            // others.
            QTest::keyClick(box, c.toLatin1());
        }
    }

private slots:
    void init() {
        box = new QLineEdit;
        // The binder uses the object name as the title of its error reports.
        box->setObjectName(QStringLiteral("txtOutputID"));
        fmt = new clsTextFMT(box);
        reports.clear();
        fmt->setErrorReporter(
            [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
                reports.append({icon, title, text});
            });
        fmt->setFMTTextBox(box);
    }

    void cleanup() {
        delete box;
        box = nullptr;
        fmt = nullptr;
    }

    void typingIsFiltered_data() {
        // Names and types of the columns must match the QFETCH lines of the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("byteLen");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        // A refused key uses up no room: the A is dropped and 3 still fits as the third digit.
        QTest::newRow("decimal digits up to ByteLen") << 0 << 3 << "12A34"
                                                      << "123";
        QTest::newRow("decimal refuses letters") << 0 << 8 << "1a-F.2 "
                                                 << "12";
        QTest::newRow("hex turns to upper case") << 1 << 8 << "0a1bFf"
                                                 << "0A1BFF";
        QTest::newRow("hex refuses G and minus") << 1 << 8 << "1G-2g"
                                                 << "12";
        QTest::newRow("hex ninth digit refused") << 1 << 8 << "123456789"
                                                 << "12345678";
        // With no length and no range, hex typing has nothing to fill, so even valid digits are
        // refused.
        QTest::newRow("hex without ByteLen refuses all") << 1 << 0 << "12AB"
                                                         << "";
        QTest::newRow("free text keeps case") << 2 << 16 << "Ab-c d!"
                                              << "Ab-c d!";
        QTest::newRow("free text to ByteLen") << 2 << 4 << "abcdef"
                                              << "abcd";
        // Kind 7 stands for any unlisted number: hex digits only, turned to upper case.
        QTest::newRow("other kind acts like hex") << 7 << 2 << "a-g1x"
                                                  << "A1";
    }

    void typingIsFiltered() {
        QFETCH(int, kind);
        QFETCH(int, byteLen);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        fmt->setFMTType(kind);
        fmt->setByteLen(byteLen);
        type(keys);
        QCOMPARE(box->text(), result);
    }

    // The box is full here, so a filter that refused every key at the limit would block correction
    // too.
    void backspaceIsLetThrough() {
        fmt->setFMTType(0);
        fmt->setByteLen(3);
        type("123");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), "12");
    }

    // The box is full, but the selected 2 will go, so there is room for the 9.
    void typedCharacterReplacesSelection() {
        fmt->setFMTType(0);
        fmt->setByteLen(3);
        box->setText("123");
        box->setSelection(1, 1);
        type("9");
        QCOMPARE(box->text(), "193");
    }

    void byteLenSetsMaxLength() {
        fmt->setFMTType(1);
        fmt->setByteLen(8);
        QCOMPARE(box->maxLength(), 8);
        fmt->setByteLen(0);
        // 32767 is the default limit of a QLineEdit, so length 0 means no limit.
        QCOMPARE(box->maxLength(), 32767);
    }

    // Length 0 blocks typing but not the program, whose text is not even checked for hex digits.
    void programTextWithoutLimitStaysUntouched() {
        fmt->setFMTType(1);
        fmt->setByteLen(0);
        fmt->setText("xyz-123");
        QCOMPARE(fmt->Text(), "xyz-123");
    }

    void longerTextIsCutToByteLen() {
        fmt->setFMTType(1);
        fmt->setByteLen(14);
        fmt->setText("0123456789ABCD");
        fmt->setByteLen(8);
        // The new length applies at once to text already in the box, cutting it from the right.
        QCOMPARE(fmt->Text(), "01234567");
    }

    // FF is 255 and just fits; another F would make 4095.
    void rangeModeTyping() {
        fmt->setFMTType(1);
        fmt->setByteLen(2);
        fmt->setMinValue(1);
        fmt->setMaxValue(255);
        type("FF");
        QCOMPARE(box->text(), "FF");
        box->setCursorPosition(2);
        fmt->setByteLen(3); // room for a third digit: only the range refuses it
        type("F");
        QCOMPARE(box->text(), "FF");
    }

    void rangeModeRepairsProgramText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // 0 is raised to 1 and then filled with zeros to the length of 2.
        QTest::newRow("raised to minimum") << "0"
                                           << "01";
        // Text that is no number becomes the maximum, not the minimum.
        QTest::newRow("not a number") << "XYZ"
                                      << "FF";
        QTest::newRow("inside range") << "7F"
                                      << "7F";
        // Text inside the range is left as it is, so its case is not changed either.
        QTest::newRow("lower case is a number") << "7f"
                                                << "7f";
    }

    void rangeModeRepairsProgramText() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        fmt->setFMTType(1);
        fmt->setByteLen(2);
        fmt->setMinValue(1);
        fmt->setMaxValue(255);
        fmt->setText(text);
        QCOMPARE(fmt->Text(), result);
    }

    // The value is judged after every key: 1 is below 16 and is refused, then F alone is 15 and is
    // refused as well. Such a range cannot be typed digit by digit from an empty box.
    void rangeAboveSingleDigitRefusesFirstDigit() {
        fmt->setFMTType(1);
        fmt->setMinValue(16);
        fmt->setMaxValue(255);
        type("1F");
        QCOMPARE(box->text(), "");
    }

    void decimalRangeClampsToMaximum() {
        fmt->setFMTType(0);
        fmt->setMaxValue(100);
        fmt->setText("250");
        QCOMPARE(fmt->Text(), "100");
    }

    // The number is too large for the fixed-point type, whose top is 922337203685477.5807. That is
    // reported once, and the text then becomes the maximum.
    void overflowIsReportedAndClamped() {
        fmt->setFMTType(0);
        fmt->setMaxValue(100);
        fmt->setText("99999999999999999999");
        QCOMPARE(fmt->Text(), "100");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].icon, QMessageBox::Critical);
        QCOMPARE(reports[0].title, "txtOutputID");
        QCOMPARE(reports[0].text, "Overflow (6)");
    }

    // The extra 9 would make 9223372036854779, beyond the type. While typing this costs only the
    // key and brings a warning; the old text stays.
    void overflowWhileTypingDiscardsWithWarning() {
        fmt->setFMTType(0);
        fmt->setMaxValue(922337203685477.0);
        box->setText("922337203685477");
        box->setCursorPosition(15);
        type("9");
        QCOMPARE(box->text(), "922337203685477");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].icon, QMessageBox::Warning);
    }

    void pasteIsCutAndCaretKept() {
        fmt->setFMTType(2);
        fmt->setByteLen(16);
        // The line edit's own limit would cut a paste before the binder sees it; lift it to
        // show the binder's cut.
        box->setMaxLength(32767);
        // The box is full with 16 characters; three pasted at position 2 push n, o and p out, and
        // the caret stands behind the insertion at 2 + 3 = 5.
        box->setText("abcdefghijklmnop");
        box->setCursorPosition(2);
        QApplication::clipboard()->setText(QStringLiteral("XYZ"));
        box->paste();
        QCOMPARE(box->text(), "abXYZcdefghijklm");
        QCOMPARE(box->cursorPosition(), 5);

        box->setText("");
        QApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        box->paste();
        QCOMPARE(box->text(), "ABCDEFGHIJKLMNOP");
        // The caret would be at 20 after the paste and is held at the end of the cut text.
        QCOMPARE(box->cursorPosition(), 16);
    }

    void cutKeepsEarlierCaret() {
        fmt->setFMTType(2);
        fmt->setByteLen(16);
        box->setMaxLength(32767);
        box->setText("ABCDEFGHIJKLMNOPQRST"); // caret at the end: beyond the cut
        QCOMPARE(box->text(), "ABCDEFGHIJKLMNOP");
        box->setCursorPosition(3);
        // Inserted by the program and not by a key, so the cut must react to the change of text
        // itself.
        box->insert("xy");
        QCOMPARE(box->text(), "ABCxyDEFGHIJKLMN");
        QCOMPARE(box->cursorPosition(), 5);
    }

    void digitKindsAcceptOnlyTheirCharactersOnEveryPath_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        // Typing and commit leave 12D, and of the pasted text 3 and d remain, the latter in upper
        // case.
        QTest::newRow("hex") << 1 << QStringLiteral("3x-d") << "12D3D";
        QTest::newRow("decimal") << 0 << QStringLiteral("3x-d4") << "1234";
    }

    void digitKindsAcceptOnlyTheirCharactersOnEveryPath() {
        QFETCH(int, kind);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        fmt->setFMTType(kind);
        fmt->setByteLen(8);
        type(QStringLiteral("12g"));
        commit(QString(QChar(0xE9)));
        // One character of two UTF-16 units; it must be refused whole, without half of it staying
        // behind.
        keyText(QString::fromUtf16(u"\U0001F600"));
        commit(QString(QChar(0xE1)));
        commit(kind == 1 ? QStringLiteral("d") : QString());
        QCOMPARE(box->text(), kind == 1 ? "12D" : "12");
        paste(pasted);
        QCOMPARE(box->text(), result);
        // The caret counts only the characters that were kept, not the pasted ones.
        QCOMPARE(box->cursorPosition(), result.size());
    }

    void dropIntoHexBoxKeepsOnlyHexDigits() {
        fmt->setFMTType(1);
        fmt->setByteLen(8);
        // Gives the box a known size so that the drop position lies inside it.
        box->resize(200, 30);
        QMimeData data;
        data.setText(QString::fromUtf16(u"1\u00E9a-\U0001F600b"));
        const QPoint pos(5, box->height() / 2);
        // A real drag enters before it drops, so both events are sent in that order.
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QCOMPARE(box->text(), "1AB");
    }

    void freeTextCountsCodePageBytesAndRefusesWhatItCannotHold() {
        // Five characters make five bytes, one each; in UTF-8 the same text would take eight.
        QCOMPARE(clsTextFMT::CountBytes(QString::fromUtf16(u"Zo\u00EB \u20AC")), 5);
        // The two UTF-16 units count as one character, and so as one byte.
        QCOMPARE(clsTextFMT::CountBytes(QString::fromUtf16(u"\U0001F600")), 1);
        fmt->setFMTType(2);
        fmt->setByteLen(16);
        keyText(QStringLiteral("Z"));
        commit(QString(QChar(0xF6)));
        keyText(QString(QChar(0x4E2D)));
        keyText(QString::fromUtf16(u"\U0001F600"));
        commit(QString(QChar(0x0142)));
        QCOMPARE(box->text(), QString::fromUtf16(u"Z\u00F6"));
        box->clear();
        paste(QString::fromUtf16(u"Zo\u00EB \u4E2D\u6587 \u20AC\U0001F600"));
        // The two characters between the blanks vanish, so both blanks remain side by side.
        QCOMPARE(box->text(), QString::fromUtf16(u"Zo\u00EB  \u20AC"));
    }

    void rangeLimitsAreHeldInsideTheFixedPointType_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("result");
        QTest::newRow("hex 1e20") << 1 << 1e20 << QString::number(922337203685477LL, 16).toUpper();
        // 1e17 would fit a 64-bit integer but not the fixed-point type, so it is held at the same
        // limit as 1e20.
        QTest::newRow("hex 1e17") << 1 << 1e17 << QString::number(922337203685477LL, 16).toUpper();
        // Doubles of this size lie 0.125 apart, so the largest one not above .5807 ends in .5. Hex
        // shows only the whole part.
        QTest::newRow("decimal 1e20") << 0 << 1e20 << "922337203685477.5";
    }

    void rangeLimitsAreHeldInsideTheFixedPointType() {
        QFETCH(int, kind);
        QFETCH(double, maxValue);
        QFETCH(QString, result);
        fmt->setFMTType(kind);
        fmt->setMaxValue(maxValue);
        fmt->setMinValue(-1e20);
        QVERIFY(fmt->MaxValue() <= 922337203685477.5807);
        QVERIFY(fmt->MinValue() >= -922337203685477.5808);
        // Text that is no number turns into the maximum, which makes the held limit visible.
        fmt->setText(QStringLiteral("XYZ"));
        QCOMPARE(fmt->Text(), result);
    }

    void notANumberLimitIsRefusedAndInfinityHeld() {
        fmt->setFMTType(1);
        fmt->setMaxValue(255);
        // NaN compares false with everything and could not be clamped, so the earlier limit stays;
        // infinity has a direction and is held at the end of the type.
        fmt->setMaxValue(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(fmt->MaxValue(), 255.0);
        fmt->setMinValue(-std::numeric_limits<double>::infinity());
        QCOMPARE(fmt->MinValue(), -922337203685477.5);
    }

    void zeroFillOnFocusLoss_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("short") << "7"
                               << "0007";
        QTest::newRow("full") << "0007"
                              << "0007";
    }

    void zeroFillOnFocusLoss() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        fmt->setFMTType(0);
        fmt->setByteLen(4);
        box->setText(text);
        fmt->setHaveToFixLen(true);
        // Turning the option on has already filled the text, so the short text is set again to
        // leave the filling to the loss of focus.
        box->setText(text);
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(box, &focusOut);
        QCOMPARE(box->text(), result);
    }

    // Turning the option on acts on the present text without waiting for the focus to leave.
    void haveToFixLenFillsAtOnce() {
        fmt->setFMTType(0);
        fmt->setByteLen(4);
        box->setText("12");
        fmt->setHaveToFixLen(true);
        QCOMPARE(box->text(), "0012");
    }

    void editableComboIsBound() {
        QComboBox combo;
        // A combo box has a line edit only while it is editable, so this comes before the binding.
        combo.setEditable(true);
        clsTextFMT comboFmt;
        comboFmt.setFMTTextBox(&combo);
        QVERIFY(comboFmt.Bound());
        // The binder works on the combo's inner line edit, but this getter answers null for it;
        // Bound tells whether anything is attached.
        QCOMPARE(comboFmt.FMTTextBox(), nullptr);
        comboFmt.setFMTType(1);
        comboFmt.setByteLen(2);
        QTest::keyClicks(combo.lineEdit(), "a1g2");
        QCOMPARE(comboFmt.Text(), "A1");
    }

    // Neither widget offers a line edit, so the text stays empty even for the label, which has a
    // text of its own.
    void otherWidgetsBindNothing() {
        QListWidget list;
        QLabel label(QStringLiteral("text"));
        clsTextFMT other;
        other.setFMTTextBox(&list);
        QVERIFY(!other.Bound());
        QCOMPARE(other.Text(), QString());
        other.setFMTTextBox(&label);
        QVERIFY(!other.Bound());
        QCOMPARE(other.Text(), QString());
    }

    void rebindingReleasesEarlierBox() {
        QLineEdit second;
        fmt->setFMTTextBox(&second);
        fmt->setFMTType(0);
        fmt->setByteLen(2);
        type("abc");
        // The earlier box takes letters again and three characters, though the length of 2 was set
        // after the change.
        QCOMPARE(box->text(), "abc");
        QTest::keyClicks(&second, "a123");
        QCOMPARE(second.text(), "12");
    }

    // A window closing with a bound, focused box: the box's last events (focus loss among them)
    // arrive while it is no longer a line edit; the binder must leave them alone and stay usable.
    void boxDestroyedWhileBoundIsLeftAlone() {
        QWidget window;
        auto* doomed = new QLineEdit(&window);
        clsTextFMT binder;
        binder.setFMTTextBox(doomed);
        binder.setFMTType(0);
        binder.setByteLen(4);
        binder.setHaveToFixLen(true);
        window.show();
        doomed->setFocus();
        // Zero filling applies to an empty box too, so four zeros stand there at once.
        QCOMPARE(doomed->text(), "0000");
        delete doomed;
        QCOMPARE(binder.FMTTextBox(), nullptr);
        // With its box gone, the binder must ignore this call and not reach for the deleted
        // widget.
        binder.setText(QStringLiteral("12"));
        QCOMPARE(binder.Text(), QString());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below it
// because the class is declared in a source file and moc's code needs its full definition.
QTEST_MAIN(clsTextFMTTest)
#include "clsTextFMTTest.moc"
