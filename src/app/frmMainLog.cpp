// frmMain: the message log and the progress bar.
#include "Cp1252.h"
#include "WindowRules.h"
#include "frmMain.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

namespace {
QTextCharFormat colourFormat(QRgb colour) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(colour));
    return f;
}
} // namespace

void frmMain::ShowMsg(const QByteArray& szMsg) {
    using namespace WindowRules;
    // Append-only: every write goes to the end, whatever the user selected.
    QTextCursor cursor(txtView->document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat black = colourFormat(ColourValue(LogColour::Black));
    if (LogLineOpen) {
        cursor.insertText(QStringLiteral("\n"), black);
        LogLineOpen = false;
    }
    cursor.insertText(TimeStamp(QTime::currentTime()), black);
    const QTextCharFormat message = colourFormat(ColourValue(MessageColour(szMsg)));
    cursor.insertText(Cp1252::decode(szMsg) + QStringLiteral("\n"), message);
    txtView->setTextCursor(cursor);
    txtView->verticalScrollBar()->setValue(txtView->verticalScrollBar()->maximum());
}

void frmMain::showProgress(double fraction) {
    if (m_progress->isHidden())
        return;
    m_progress->setValue(static_cast<int>(qBound(0.0, fraction, 1.0) * m_progress->maximum()));
}

void frmMain::progressBegin() {
    m_progress->setValue(0);
    m_progress->show();
}

void frmMain::progressEnd() {
    m_progress->hide();
}
