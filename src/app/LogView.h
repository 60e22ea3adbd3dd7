#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

class KeyPreview;
class QKeyEvent;
class QMenu;

// The log along the bottom of the window: time-stamped, coloured messages, and the echo of every
// character typed into the window or sent by the reader, with the line break it owes after an
// end of line. Owns the echo's state, its timer and the keyboard's way into it. The user may
// select, copy, save and clear it; nothing else changes its text.
class LogView : public QTextEdit {
    Q_OBJECT

public:
    // The log's own texts.
    static constexpr char kAccessibleName[] = "Log";
    static constexpr char kSaveLogAction[] = "Save Log\u2026";
    static constexpr char kClearAction[] = "Clear";
    static constexpr char kLogFilter[] = "Text|*.txt";
    static constexpr char kSaveLogOk[] = "Save Log To File OK!";
    static constexpr char kSaveLogNg[] = "Save Log To File NG!";

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Echoes every key typed into window (and its drop-down lists) before the focused control
    // sees it. A typed key that would reach a button goes to the log instead.
    void echoKeysOf(QWidget* window);

    void ShowMsg(const QByteArray& szMsg);
    void ShowChar(const QString& szMsg, QRgb lColor);
    // One character received from the reader.
    void ShowCharEx(qint16 iChar);
    // A packet from the reader: its characters, then its end character (-1 for none).
    void ShowPacket(const QByteArray& szData, qint16 iEndChar);
    // A packet from the reader ended with iEndChar: a TAB or LF end owes a line break.
    void PacketEnded(qint16 iEndChar);
    // A typed character: iChar is its byte in the code page (-1 for one outside it), szChar the
    // character as typed. focused is the control that has the focus; onTabStrip tells whether it
    // is a tab strip, whose key must not be echoed twice. keepFocus leaves the focus where it is
    // (a key typed into an open drop-down list, which would close).
    void KeyEcho(int iChar, const QString& szChar, QWidget* focused, bool onTabStrip,
                 bool keepFocus = false);
    // The log's own key press: never changes its text. True when the key is to be discarded.
    bool txtView_KeyPress(QKeyEvent* event);
    void TimerAutoEnter_Timer();

    // The log's text as shown, time stamps included, written whole or not at all as UTF-8.
    bool saveTo(const QString& path, QString* error = nullptr) const;
    // Asks where to save the log; false when cancelled. Save Log does nothing without it.
    std::function<bool(QString& szFileName)> askSaveFileName;
    // Asks before an existing file is replaced; false keeps it. Without it the file is replaced.
    std::function<bool(const QString& szFileName)> askReplace;
    // Save Log: proposes a name, asks for the file name, saves and says how it went.
    void saveLogAs();
    // The context menu: Copy and Select All, then Save Log and Clear.
    std::unique_ptr<QMenu> makeContextMenu(const QPoint& pos);

    // The echo's state: whether the last line is the echo's and still open, whether a line
    // break is owed (written by TimerAutoEnter, or before the next character), whether the
    // reader's line ended with CR, and whether the next typed key was echoed already.
    struct EchoState {
        bool LogLineOpen = false;
        bool LineBreakPending = false;
        bool ReaderLineEnded = false;
        bool SkipNextKey = false;
    };
    const EchoState& echoState() const { return m_echo; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A double click clears the log; the echo's flags stay as they are.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void append(const QString& text, QRgb colour);
    QRgb textColour() const;
    QRgb tagColour() const;
    bool previewKey(QKeyEvent* event, QWidget* focused);
    void echoTyped(const QString& szText);

    EchoState m_echo;
    // Writes the owed line break; a child, found by its name as the window's timers are.
    QTimer TimerAutoEnter{this};
    QWidget* m_window = nullptr;
    KeyPreview* m_keyPreview = nullptr;
    // Set while a key typed into an open drop-down list is echoed: the focus stays in the list.
    bool m_echoKeepsFocus = false;
};
