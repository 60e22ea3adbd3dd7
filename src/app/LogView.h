#pragma once

#include <QByteArray>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QTimer>

class QKeyEvent;
class QTextEdit;
class QWidget;

// The log along the bottom of the window: time-stamped, coloured messages, and the echo of every
// character typed into the window or sent by the reader, with the line break it owes after an
// end of line. Owns the echo's state and its timer.
class LogView : public QObject {
    Q_OBJECT

public:
    // view: the log control, owned by the window's layout.
    LogView(QTextEdit* view, QObject* parent);

    QTextEdit* view() const { return m_view; }

    void ShowMsg(const QByteArray& szMsg);
    void ShowChar(const QString& szMsg, QRgb lColor);
    // One character received from the reader.
    void ShowCharEx(qint16 iChar);
    // A packet from the reader ended with iEndChar: a TAB or LF end owes a line break.
    void PacketEnded(qint16 iEndChar);
    // A typed character: iChar is its byte in the code page (-1 for one outside it), szChar the
    // character as typed. focused is the control that has the focus; onTabStrip tells whether it
    // is a strip of the settings tabs, whose key must not be echoed twice. keepFocus leaves the
    // focus where it is (a key typed into an open drop-down list, which would close).
    void KeyEcho(int iChar, const QString& szChar, QWidget* focused, bool onTabStrip,
                 bool keepFocus = false);
    // The log's own key press: never changes its text. True when the key is to be discarded.
    bool txtView_KeyPress(QKeyEvent* event);
    void TimerAutoEnter_Timer();
    // Empties the log; the echo's flags stay as they are.
    void clear();

    QTimer TimerAutoEnter;
    bool LogLineOpen = false;
    bool LineBreakPending = false;
    bool ReaderLineEnded = false;
    bool SkipNextKey = false;

private:
    void append(const QString& text, QRgb colour);

    QTextEdit* m_view;
};
