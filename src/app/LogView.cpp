#include "app/LogView.h"

#include "app/KeyPreview.h"
#include "app/WindowRules.h"
#include "config/files/AtomicFile.h"
#include "keyboard/AsciiName.h"
#include "keyboard/ControlCharNames.h"
#include "keyboard/Cp1252.h"
#include "keyboard/TextBoxEx.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTime>

namespace {

// The log holds paragraphs; one paragraph break is the echo's line break.
const QString kLineBreak = QStringLiteral("\n");
constexpr int kAutoEnterMs = 100;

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

// The strip of a page of tabs: its key would otherwise be echoed twice.
bool isTabStrip(const QWidget* w) {
    return qobject_cast<const QTabBar*>(w) && qobject_cast<const QTabWidget*>(w->parent());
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

} // namespace

LogView::LogView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("txtView"));
    setAccessibleName(QString::fromLatin1(kAccessibleName));
    // The log is written by the program only; the user may select and copy.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    TimerAutoEnter.setObjectName(QStringLiteral("TimerAutoEnter"));
    TimerAutoEnter.setInterval(kAutoEnterMs);
    TimerAutoEnter.setSingleShot(true);
    connect(&TimerAutoEnter, &QTimer::timeout, this, &LogView::TimerAutoEnter_Timer);
}

LogView::~LogView() = default;

void LogView::echoKeysOf(QWidget* window) {
    m_window = window;
    m_keyPreview = new KeyPreview(window);
    // The preview belongs to the window, which may outlive the log while it is taken apart.
    const QPointer<LogView> self(this);
    m_keyPreview->keyHandler = [self](QKeyEvent* event, QWidget* focused) {
        return self && self->previewKey(event, focused);
    };
    m_keyPreview->commitHandler = [self](const QString& commit) {
        if (self)
            self->echoTyped(commit);
    };
}

QRgb LogView::textColour() const {
    return WindowRules::ColourOn(WindowRules::LogColour::Black,
                                 palette().color(QPalette::Text).rgb(),
                                 palette().color(QPalette::Base).rgb());
}

QRgb LogView::tagColour() const {
    return WindowRules::ColourOn(WindowRules::LogColour::Blue,
                                 palette().color(QPalette::Text).rgb(),
                                 palette().color(QPalette::Base).rgb());
}

// Append-only: every write goes to the end, whatever the user selected.
void LogView::append(const QString& text, QRgb colour) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(colour));
    cursor.insertText(text, format);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::ShowMsg(const QByteArray& szMsg) {
    using namespace WindowRules;
    if (LogLineOpen) {
        append(kLineBreak, textColour());
        LogLineOpen = false;
    }
    append(TimeStamp(QTime::currentTime()), textColour());
    append(Cp1252::decode(szMsg) + kLineBreak,
           ColourOn(MessageColour(szMsg), palette().color(QPalette::Text).rgb(),
                    palette().color(QPalette::Base).rgb()));
}

void LogView::ShowChar(const QString& szMsg, QRgb lColor) {
    append(szMsg, lColor);
    LogLineOpen = true;
}

void LogView::ShowCharEx(qint16 iChar) {
    if (iChar == 10 || iChar == 13) {
        ShowChar(tag(iChar), tagColour());
        ReaderLineEnded = true;
        LineBreakPending = true;
        TimerAutoEnter.start();
        return;
    }
    if (ReaderLineEnded) {
        ShowChar(kLineBreak, textColour());
        LineBreakPending = false;
        ReaderLineEnded = false;
    }
    if (iChar >= 0 && iChar < ControlCharNames::kCount) {
        ShowChar(tag(iChar), tagColour());
    } else if (iChar >= 0 && iChar <= 255) {
        ShowChar(QString(Cp1252::toUnicode(static_cast<unsigned char>(iChar))), textColour());
    } else {
        ShowChar(QString(QChar(static_cast<char16_t>(iChar))), textColour());
    }
}

void LogView::ShowPacket(const QByteArray& szData, qint16 iEndChar) {
    for (const char c : szData)
        ShowCharEx(static_cast<unsigned char>(c));
    PacketEnded(iEndChar);
    if (iEndChar >= 0 && iEndChar <= 255)
        ShowCharEx(iEndChar);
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
        setFocus(Qt::OtherFocusReason);
    }
    const bool endOfLine = iChar == 9 || iChar == 10 || iChar == 13;
    if (LineBreakPending && iChar != 0 && !endOfLine) {
        LineBreakPending = false;
        ShowChar(kLineBreak, textColour());
    }
    if (iChar == 0)
        return;
    if (iChar > 0 && iChar < ControlCharNames::kCount) {
        ShowChar(tag(static_cast<qint16>(iChar)), tagColour());
        if (endOfLine) {
            LineBreakPending = true;
            TimerAutoEnter.start();
        }
        return;
    }
    ShowChar(szChar, textColour());
}

// The preview has already echoed the key, Enter included. Copy and select-all keep working.
bool LogView::txtView_KeyPress(QKeyEvent* event) {
    SkipNextKey = false;
    return !(event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll));
}

void LogView::TimerAutoEnter_Timer() {
    TimerAutoEnter.stop();
    if (LineBreakPending) {
        ShowChar(kLineBreak, textColour());
        ReaderLineEnded = false;
        LineBreakPending = false;
    }
}

// Each typed character goes to the echo with the control that has the focus at that moment.
void LogView::echoTyped(const QString& szText) {
    forEachCharacter(szText, [this](int code, const QString& ch) {
        QWidget* focused = m_window->focusWidget();
        KeyEcho(code, ch, focused, isTabStrip(focused), m_echoKeepsFocus);
    });
}

// A key typed anywhere in the window: echoed once, then handed to the focused control. A key
// that moved the focus to the log goes to the log, not to the control it left.
bool LogView::previewKey(QKeyEvent* event, QWidget* focused) {
    // A key typed into an open drop-down list is echoed and left to the list, which would
    // close if the focus moved.
    if (focused && focused->window() != m_window) {
        const QScopedValueRollback keep(m_echoKeepsFocus, true);
        echoTyped(KeyPreview::typedText(event));
        return false;
    }
    // Copying what the user selected in the log: the echo would clear the selection first.
    // Without a selection the key is echoed, as a reader may type it.
    const bool landsHere = focused == this || !isTextEntry(focused);
    if (landsHere && event->matches(QKeySequence::Copy) && textCursor().hasSelection()) {
        copy();
        return true;
    }
    echoTyped(KeyPreview::typedText(event));
    if (m_window->focusWidget() != this)
        return false;
    const bool discard = txtView_KeyPress(event);
    return focused != this || discard;
}

bool LogView::saveTo(const QString& path, QString* error) const {
    QString text = toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // Like a settings file: a regular file only, the previous one kept when the write fails.
    return writeFileAtomically(path, text.toUtf8(), error, true);
}

void LogView::saveLogAs() {
    QString szFileName;
    if (!askSaveFileName || !askSaveFileName(szFileName))
        return;
    QString reason;
    if (!saveTo(szFileName, &reason)) {
        ShowMsg(kSaveLogNg);
        ShowMsg(
            Cp1252::encode(QDir::toNativeSeparators(szFileName) + QStringLiteral(": ") + reason));
        return;
    }
    ShowMsg(kSaveLogOk);
}

std::unique_ptr<QMenu> LogView::makeContextMenu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(pos));
    menu->addSeparator();
    QAction* save = menu->addAction(QString::fromUtf8(kSaveLogAction), this, &LogView::saveLogAs);
    save->setObjectName(QStringLiteral("mnuSaveLog"));
    save->setEnabled(static_cast<bool>(askSaveFileName));
    QAction* clearLog = menu->addAction(QString::fromLatin1(kClearAction), this, &QTextEdit::clear);
    clearLog->setObjectName(QStringLiteral("mnuClearLog"));
    return menu;
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // The standard menu takes the position in the document.
    const QPoint inDocument =
        event->pos() + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const std::unique_ptr<QMenu> menu = makeContextMenu(inDocument);
    menu->exec(event->globalPos());
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    clear();
    event->accept();
}
