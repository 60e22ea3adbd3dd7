#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

// Shows a window every key typed into it before the focused control sees it, whichever child
// has the focus. Qt offers a key press to the focused widget and then, while it is ignored, to
// each parent; only the first of these deliveries counts, so each key is seen once.
// Text committed by an input method (dead keys, compose, IME) is shown as well, and so are keys
// typed into an open drop-down list, whose popup is a window of its own.
class KeyPreview : public QObject {
public:
    // Installs itself on the application; the window owns it (the log sets it up).
    explicit KeyPreview(QWidget* window);
    ~KeyPreview() override;

    // A key press that types something; return true when the key must not reach the focused
    // control.
    std::function<bool(QKeyEvent* event, QWidget* focused)> keyHandler;
    // Text an input method commits to the focused control, which still receives it.
    std::function<void(const QString& commit)> commitHandler;

    // The characters a key types, as the platform's key-press character: Enter is CR, Ctrl+G is
    // BEL, Esc and Backspace their codes. Empty for keys that only move or edit (arrows, Delete,
    // Tab, which moves the focus) and for Alt combinations, which are menu keys.
    static QString typedText(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* firstReceiver() const;
    bool isOwnPopup(const QWidget* top) const;

    QWidget* m_window;
    // The key press last shown and where it was delivered, so that the same event reaching a
    // parent is recognised even if the focus has moved meanwhile.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};
