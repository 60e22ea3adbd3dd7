#include "app/KeyPreview.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

KeyPreview::KeyPreview(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

QString KeyPreview::typedText(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab: // moves the focus; Ctrl+I types TAB
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    if (alt && !ctrl)
        return {}; // menu accelerators type nothing
    if (ctrl && !alt) {
        // Ctrl+letter types its control code, whatever text the platform attached.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(key - Qt::Key_A + 1));
        if (key == Qt::Key_BracketLeft)
            return QStringLiteral("\x1b");
        if (key == Qt::Key_Backslash)
            return QStringLiteral("\x1c");
        if (key == Qt::Key_BracketRight)
            return QStringLiteral("\x1d");
        return {};
    }
    // Ctrl+Alt is AltGr on some systems: its text is a character.
    QString text = event->text();
    text.remove(QChar(0x7F));
    return text;
}

QWidget* KeyPreview::firstReceiver() const {
    QWidget* focus = m_window->focusWidget();
    return focus ? focus : m_window;
}

// An open drop-down list is a popup window of its own, owned by a control of the window; keys
// typed while it is open go to it.
bool KeyPreview::isOwnPopup(const QWidget* top) const {
    return top->windowType() == Qt::Popup && top->parentWidget() &&
           top->parentWidget()->window() == m_window;
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::InputMethod)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* top = widget->window();
    QWidget* first = nullptr;
    if (top == m_window)
        first = firstReceiver();
    else if (isOwnPopup(top))
        first = top->focusWidget() ? top->focusWidget() : top;
    if (widget != first)
        return false;
    if (event == m_lastEvent && m_lastReceiver && widget != m_lastReceiver &&
        widget->isAncestorOf(m_lastReceiver))
        return false; // the same key travelling up to a parent
    m_lastEvent = event;
    m_lastReceiver = widget;

    if (type == QEvent::InputMethod) {
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!commit.isEmpty() && commitHandler)
            commitHandler(commit);
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!keyHandler || typedText(key).isEmpty())
        return false;
    if (keyHandler(key, widget)) {
        key->accept();
        return true;
    }
    return false;
}
