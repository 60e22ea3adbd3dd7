// Shows the editing controls side by side, for a look at how they render and behave.
// With --grab FILE it writes a picture of the window and quits, which also works offscreen.

#include "controls/clsTextFMT.h"
#include "controls/ucTextScroll.h"
#include "keyboard/TextBoxEx.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Lives on the stack and is declared after app, so it is destroyed first, taking the
    // heap-allocated controls parented to it along.
    QWidget window;
    window.setWindowTitle(QStringLiteral("TKL482 editing controls"));
    auto* form = new QFormLayout(&window);

    QFont courier(QStringLiteral("Courier New"));
    // Lets Qt fall back to another typewriter face where Courier New is not installed.
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.75);

    const auto addSequence = [&](const char* name, const QString& label, const QByteArray& text) {
        auto* box = new TextBoxEx(&window);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(courier);
        box->setMaxLength(16);
        box->setText(text);
        form->addRow(label, box);
    };
    addSequence("txtPrefix", QStringLiteral("Prefix"), QByteArray("A\ra"));
    // Real CR and LF bytes followed by the four typed characters "<CR>", to compare how the two
    // are shown.
    addSequence("txtPostfix", QStringLiteral("Postfix"), QByteArray("\r\n<CR>"));
    addSequence("txtOnRemove", QStringLiteral("On remove"),
                QByteArray("\x1b"
                           "OK\x09"));

    const auto addPicker = [&](int index, const QString& label, const QString& text, int start,
                               int length) {
        auto* picker = new ucTextScroll(&window);
        picker->setObjectName(QStringLiteral("oCardSNLen%1").arg(index));
        picker->setText(text);
        picker->setForeColor(QColor(128, 128, 128));
        picker->setSelStart(start);
        picker->setSelLength(length);
        // Read back from the picker rather than taken from length, so the label starts with what
        // the control actually holds.
        auto* count = new QLabel(QString::number(picker->SelLength()), &window);
        // picker and count are captured by value because these local pointers are gone when the
        // signal arrives. With count as context object, the connection ends when the label is
        // destroyed.
        QObject::connect(picker, &ucTextScroll::Scroll, count,
                         [count, picker] { count->setText(QString::number(picker->SelLength())); });
        auto* row = new QHBoxLayout;
        row->addWidget(picker);
        row->addWidget(count);
        row->addStretch();
        form->addRow(label, row);
    };
    addPicker(0, QStringLiteral("Mifare 1K"), QStringLiteral("12345678"), 1, 8);
    addPicker(2, QStringLiteral("Ultralight"), QStringLiteral("123456789ABCDE"), 3, 6);
    addPicker(7, QStringLiteral("Ultralight"), QStringLiteral("123456789012345678"), 5, 10);

    auto* outputId = new QLineEdit(&window);
    outputId->setObjectName(QStringLiteral("txtOutputID"));
    auto* idFormat = new clsTextFMT(&window);
    // Binding comes before the length, since setByteLen caps the line edit's own maximum only when
    // one is already bound.
    idFormat->setFMTTextBox(outputId);
    idFormat->setFMTType(clsTextFMT::Hexadecimal);
    // No MaxValue is set, so the range check stays off and only the length counts: the eight
    // digits set below just fit.
    idFormat->setByteLen(8);
    outputId->setText(QStringLiteral("04A1B2C3"));
    form->addRow(QStringLiteral("Card S/N"), outputId);

    auto* outputString = new QLineEdit(&window);
    outputString->setObjectName(QStringLiteral("txtOutputString"));
    auto* textFormat = new clsTextFMT(&window);
    textFormat->setFMTTextBox(outputString);
    textFormat->setFMTType(clsTextFMT::FreeText);
    // For free text the limit is in Windows-1252 bytes; the 15-character sample leaves room for
    // one more.
    textFormat->setByteLen(16);
    outputString->setText(QStringLiteral("Visitor card 17"));
    form->addRow(QStringLiteral("Output"), outputString);

    window.show();
    const QStringList args = app.arguments();
    const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
    // A --grab with no file name after it is ignored, and the window stays open as usual.
    if (grab >= 0 && grab + 1 < args.size()) {
        const QString file = args.at(grab + 1);
        // The zero timer fires only once app.exec() is running; calling exit before that would not
        // end the loop. The exit code is 0 when the picture was saved and 1 when it was not.
        QTimer::singleShot(
            0, &window, [&window, file] { QApplication::exit(window.grab().save(file) ? 0 : 1); });
    }
    return app.exec();
}
