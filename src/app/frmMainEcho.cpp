// frmMain: the keyboard's way into the log's echo (every character typed into the window or
// sent by the reader), and the control-character pick lists beside the key-sequence boxes.
#include "AsciiName.h"
#include "ControlCharNames.h"
#include "Cp1252.h"
#include "KeyPreview.h"
#include "LogView.h"
#include "TextBoxEx.h"
#include "frmMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>

namespace {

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
    m_keyPreview->commitHandler = [this](const QString& commit) { echoTyped(commit); };
    new DoubleClickHook(txtView->viewport(), [this] { m_log->clear(); });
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
    m_log->ShowChar(szMsg, lColor);
}

void frmMain::ShowCharEx(qint16 iChar) {
    m_log->ShowCharEx(iChar);
}

// Each typed character goes to the echo with the control that has the focus at that moment.
void frmMain::echoTyped(const QString& szText) {
    forEachCharacter(szText, [this](int code, const QString& ch) {
        QWidget* focused = focusWidget();
        const auto* tabStrip = qobject_cast<QTabBar*>(focused);
        const bool onTabStrip =
            tabStrip && (tabStrip->parent() == SSTab1 || tabStrip->parent() == SSTab2);
        m_log->KeyEcho(code, ch, focused, onTabStrip, m_echoKeepsFocus);
    });
}

// A key typed anywhere in the window: echoed once, then handed to the focused control. A key
// that moved the focus to the log goes to the log, not to the control it left.
bool frmMain::previewKey(QKeyEvent* event, QWidget* focused) {
    // A key typed into an open drop-down list is echoed and left to the list, which would
    // close if the focus moved.
    if (focused && focused->window() != this) {
        const QScopedValueRollback keep(m_echoKeepsFocus, true);
        echoTyped(KeyPreview::typedText(event));
        return false;
    }
    echoTyped(KeyPreview::typedText(event));
    if (focusWidget() != txtView)
        return false;
    const bool discard = m_log->txtView_KeyPress(event);
    return focused != txtView || discard;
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

// A line from the reader: echoed, and the card on the reader read a moment later.
void frmMain::ucCOMM_OnPacket(const QByteArray& szData, qint16 iEndChar) {
    for (const char c : szData)
        ShowCharEx(static_cast<unsigned char>(c));
    if ((iEndChar == 9 || iEndChar == 10 || iEndChar == 13) && !TimerAutoRead.isActive())
        TimerAutoRead.start();
    m_log->PacketEnded(iEndChar);
    if (iEndChar >= 0 && iEndChar <= 255)
        ShowCharEx(iEndChar);
}
