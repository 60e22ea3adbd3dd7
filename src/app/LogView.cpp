#include "LogView.h"

#include "AsciiName.h"
#include "ControlCharNames.h"
#include "Cp1252.h"
#include "TextBoxEx.h"
#include "WindowRules.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

namespace {

// The log holds paragraphs; one paragraph break is the echo's line break.
const QString kLineBreak = QStringLiteral("\n");
constexpr int kAutoEnterMs = 100;

QRgb black() {
    return WindowRules::ColourValue(WindowRules::LogColour::Black);
}

QRgb blue() {
    return WindowRules::ColourValue(WindowRules::LogColour::Blue);
}

QString tag(qint16 iChar) {
    return QLatin1Char('<') + GetASCIIName(static_cast<quint8>(iChar)) + QLatin1Char('>');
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

} // namespace

LogView::LogView(QTextEdit* view, QObject* parent) : QObject(parent), m_view(view) {
    TimerAutoEnter.setObjectName(QStringLiteral("TimerAutoEnter"));
    TimerAutoEnter.setInterval(kAutoEnterMs);
    TimerAutoEnter.setSingleShot(true);
    connect(&TimerAutoEnter, &QTimer::timeout, this, &LogView::TimerAutoEnter_Timer);
}

// Append-only: every write goes to the end, whatever the user selected.
void LogView::append(const QString& text, QRgb colour) {
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(colour));
    cursor.insertText(text, format);
    m_view->setTextCursor(cursor);
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

void LogView::ShowMsg(const QByteArray& szMsg) {
    using namespace WindowRules;
    if (LogLineOpen) {
        append(kLineBreak, black());
        LogLineOpen = false;
    }
    append(TimeStamp(QTime::currentTime()), black());
    append(Cp1252::decode(szMsg) + kLineBreak, ColourValue(MessageColour(szMsg)));
}

void LogView::ShowChar(const QString& szMsg, QRgb lColor) {
    append(szMsg, lColor);
    LogLineOpen = true;
}

void LogView::ShowCharEx(qint16 iChar) {
    if (iChar == 10 || iChar == 13) {
        ShowChar(tag(iChar), blue());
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
        ShowChar(tag(iChar), blue());
    } else if (iChar >= 0 && iChar <= 255) {
        ShowChar(QString(Cp1252::toUnicode(static_cast<unsigned char>(iChar))), black());
    } else {
        ShowChar(QString(QChar(static_cast<char16_t>(iChar))), black());
    }
}

void LogView::PacketEnded(qint16 iEndChar) {
    if ((iEndChar == 9 || iEndChar == 10) && !ReaderLineEnded) {
        LineBreakPending = true;
        if (!TimerAutoEnter.isActive())
            TimerAutoEnter.start();
    }
}

void LogView::KeyEcho(int iChar, const QString& szChar, QWidget* focused, bool onTabStrip,
                      bool keepFocus) {
    if (SkipNextKey) {
        SkipNextKey = false;
        return;
    }
    if (!keepFocus && !isTextEntry(focused)) {
        if (onTabStrip)
            SkipNextKey = true;
        m_view->setFocus(Qt::OtherFocusReason);
    }
    const bool endOfLine = iChar == 9 || iChar == 10 || iChar == 13;
    if (LineBreakPending && iChar != 0 && !endOfLine) {
        LineBreakPending = false;
        ShowChar(kLineBreak, black());
    }
    if (iChar == 0)
        return;
    if (iChar > 0 && iChar < ControlCharNames::kCount) {
        ShowChar(tag(static_cast<qint16>(iChar)), blue());
        if (endOfLine) {
            LineBreakPending = true;
            TimerAutoEnter.start();
        }
        return;
    }
    ShowChar(szChar, black());
}

// The window's preview has already echoed the key, Enter included. Copy and select-all keep
// working.
bool LogView::txtView_KeyPress(QKeyEvent* event) {
    SkipNextKey = false;
    return !(event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll));
}

void LogView::TimerAutoEnter_Timer() {
    TimerAutoEnter.stop();
    if (LineBreakPending) {
        ShowChar(kLineBreak, black());
        ReaderLineEnded = false;
        LineBreakPending = false;
    }
}

void LogView::clear() {
    m_view->clear();
}
