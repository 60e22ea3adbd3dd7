// frmMain: the echo of every character typed into the window or sent by the reader, and the
// control-character pick lists beside the key-sequence boxes.
#include "AsciiName.h"
#include "ControlCharNames.h"
#include "Cp1252.h"
#include "KeyPreview.h"
#include "TextBoxEx.h"
#include "WindowRules.h"
#include "frmMain.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>

namespace {

// The log holds paragraphs; one paragraph break is the echo's line break.
const QString kLineBreak = QStringLiteral("\n");

QRgb black() {
    return WindowRules::ColourValue(WindowRules::LogColour::Black);
}

QRgb blue() {
    return WindowRules::ColourValue(WindowRules::LogColour::Blue);
}

// Controls the user types text into keep the focus while their keys are echoed.
bool isTextEntry(const QWidget* w) {
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const TextBoxEx*>(p))
            return true;
    }
    return false;
}

// Each character of typed or committed text with its byte in the code page, or -1 for a
// character the code page does not hold (echoed as it is).
template <typename Each> void forEachCharacter(const QString& text, Each each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            each(-1, text.mid(i, 2));
            ++i;
            continue;
        }
        unsigned char b = 0;
        each(Cp1252::fromUnicode(c, &b) ? int{b} : -1, QString(c));
    }
}

// Runs an action on a double click of the widget it watches, which then does nothing else.
class DoubleClickHook : public QObject {
public:
    DoubleClickHook(QObject* watched, std::function<void()> action)
        : QObject(watched), m_action(std::move(action)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void frmMain::connectEchoHandlers() {
    m_keyPreview = new KeyPreview(this);
    m_keyPreview->keyHandler = [this](QKeyEvent* event, QWidget* focused) {
        return previewKey(event, focused);
    };
    m_keyPreview->commitHandler = [this](const QString& commit) { previewCommit(commit); };
    new DoubleClickHook(txtView->viewport(), [this] { txtView->clear(); });
    connect(&TimerAutoEnter, &QTimer::timeout, this, &frmMain::TimerAutoEnter_Timer);
    const struct {
        QComboBox* list;
        TextBoxEx* box;
    } pairs[] = {{cboPrefix, txtPrefix}, {cboPostfix, txtPostfix}, {cboOnRemove, txtOnRemove}};
    for (const auto& p : pairs)
        connect(p.list, &QComboBox::activated, this,
                [this, p] { InsertControlChar(p.list, p.box); });
}

// Hook B: the control-character pick lists, nothing selected.
void frmMain::hookControlCharLists() {
    for (QComboBox* list : {cboPrefix, cboPostfix, cboOnRemove})
        InitASCIIChars(list, -1);
}

void frmMain::ShowChar(const QString& szMsg, QRgb lColor) {
    QTextCursor cursor(txtView->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(lColor));
    cursor.insertText(szMsg, format);
    txtView->setTextCursor(cursor);
    txtView->verticalScrollBar()->setValue(txtView->verticalScrollBar()->maximum());
    LogLineOpen = true;
}

void frmMain::ShowCharEx(qint16 iChar) {
    if (iChar == 10 || iChar == 13) {
        ShowChar(QLatin1Char('<') + GetASCIIName(static_cast<quint8>(iChar)) + QLatin1Char('>'),
                 blue());
        ReaderLineEnded = true;
        LineBreakPending = true;
        TimerAutoEnter.start();
        return;
    }
    if (ReaderLineEnded) {
        ShowChar(kLineBreak, black());
        LineBreakPending = false;
        ReaderLineEnded = false;
    }
    if (iChar >= 0 && iChar < ControlCharNames::kCount) {
        ShowChar(QLatin1Char('<') + GetASCIIName(static_cast<quint8>(iChar)) + QLatin1Char('>'),
                 blue());
    } else if (iChar >= 0 && iChar <= 255) {
        ShowChar(QString(Cp1252::toUnicode(static_cast<unsigned char>(iChar))), black());
    } else {
        ShowChar(QString(QChar(static_cast<char16_t>(iChar))), black());
    }
}

// iChar is the byte of the typed character, or -1 for one outside the code page; szChar is the
// character as typed.
void frmMain::KeyEcho(int iChar, const QString& szChar) {
    if (SkipNextKey) {
        SkipNextKey = false;
        return;
    }
    QWidget* focused = focusWidget();
    if (!m_echoKeepsFocus && !isTextEntry(focused)) {
        auto* tabStrip = qobject_cast<QTabBar*>(focused);
        if (tabStrip && (tabStrip->parent() == SSTab1 || tabStrip->parent() == SSTab2))
            SkipNextKey = true;
        txtView->setFocus(Qt::OtherFocusReason);
    }
    const bool endOfLine = iChar == 9 || iChar == 10 || iChar == 13;
    if (LineBreakPending && iChar != 0 && !endOfLine) {
        LineBreakPending = false;
        ShowChar(kLineBreak, black());
    }
    if (iChar == 0)
        return;
    if (iChar > 0 && iChar < ControlCharNames::kCount) {
        ShowChar(QLatin1Char('<') + GetASCIIName(static_cast<quint8>(iChar)) + QLatin1Char('>'),
                 blue());
        if (endOfLine) {
            LineBreakPending = true;
            TimerAutoEnter.start();
        }
        return;
    }
    ShowChar(szChar, black());
}

// A key typed anywhere in the window: echoed once, then handed to the focused control. A key
// that moved the focus to the log goes to the log, not to the control it left.
bool frmMain::previewKey(QKeyEvent* event, QWidget* focused) {
    // A key typed into an open drop-down list is echoed and left to the list, which would
    // close if the focus moved.
    if (focused && focused->window() != this) {
        const QScopedValueRollback keep(m_echoKeepsFocus, true);
        forEachCharacter(KeyPreview::typedText(event),
                         [this](int code, const QString& ch) { KeyEcho(code, ch); });
        return false;
    }
    forEachCharacter(KeyPreview::typedText(event),
                     [this](int code, const QString& ch) { KeyEcho(code, ch); });
    if (focusWidget() != txtView)
        return false;
    const bool discard = txtView_KeyPress(event);
    return focused != txtView || discard;
}

void frmMain::previewCommit(const QString& szCommit) {
    forEachCharacter(szCommit, [this](int code, const QString& ch) { KeyEcho(code, ch); });
}

// The log is never changed by typing; the window's preview has already echoed the key, Enter
// included. Copy and select-all keep working.
bool frmMain::txtView_KeyPress(QKeyEvent* event) {
    SkipNextKey = false;
    return !(event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll));
}

void frmMain::TimerAutoEnter_Timer() {
    TimerAutoEnter.stop();
    if (LineBreakPending) {
        ShowChar(kLineBreak, black());
        ReaderLineEnded = false;
        LineBreakPending = false;
    }
}

void frmMain::InitASCIIChars(QComboBox* oComboBox, qint16 iChar) {
    oComboBox->clear();
    oComboBox->setCurrentIndex(-1);
    int selected = -1;
    for (int k = 0; k < ControlCharNames::kCount; ++k) {
        oComboBox->addItem(GetASCIIName(static_cast<quint8>(k)), k);
        if (k == iChar)
            selected = oComboBox->count() - 1;
    }
    // Adding to an empty list selects its first entry; the list starts as asked.
    oComboBox->setCurrentIndex(selected);
}

void frmMain::InsertControlChar(QComboBox* oCombo, TextBoxEx* box) {
    const int index = oCombo->currentIndex();
    if (index < 0)
        return;
    box->setSelText(QByteArray(1, static_cast<char>(oCombo->itemData(index).toInt())));
}

void frmMain::ucCOMM_OnChar(quint8 bChar) {
    ShowCharEx(bChar);
}

void frmMain::ucCOMM_OnPacket(const QByteArray& szData, qint16 iEndChar) {
    for (const char c : szData)
        ShowCharEx(static_cast<unsigned char>(c));
    if (iEndChar == 9 || iEndChar == 10) {
        if (!TimerAutoRead.isActive())
            TimerAutoRead.start();
        if (!ReaderLineEnded) {
            LineBreakPending = true;
            if (!TimerAutoEnter.isActive())
                TimerAutoEnter.start();
        }
    } else if (iEndChar == 13) {
        if (!TimerAutoRead.isActive())
            TimerAutoRead.start();
    }
    if (iEndChar >= 0 && iEndChar <= 255)
        ShowCharEx(iEndChar);
}
