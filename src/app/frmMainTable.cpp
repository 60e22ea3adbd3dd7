// frmMain: the string-table routines other parts of the window call, kept under their own
// names; the editor itself is StringTablePage.
#include "Cp1252.h"
#include "SettingsFile.h"
#include "StringTablePage.h"
#include "WindowRules.h"
#include "frmMain.h"

#include <QLineEdit>

qint32 frmMain::GetSamdIDIndex(bool& bError) {
    return m_table->GetSamdIDIndex(bError);
}

bool frmMain::CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex) {
    return m_table->CheckSamdID(bError, bIsWithout, lWithoutIndex);
}

void frmMain::CheckCanAdd() {
    m_table->CheckCanAdd();
}

void frmMain::CheckCanModify() {
    m_table->CheckCanModify();
}

// The output field never holds a LF that a settings file would read as a line end (a pasted
// "A<LF>Prefix="): Save, and the close that keeps the last configuration, could not take it.
// It is taken out as it arrives, and the log says so; a CR never enters either
// (StringTablePage). Any other LF stays.
void frmMain::connectOutputFieldGuard() {
    connect(txtOutputString, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.contains(QLatin1Char('\n')))
            return;
        QString mended = text;
        const int caret = txtOutputString->cursorPosition();
        int before = 0;
        for (qsizetype i = mended.size() - 1; i >= 0; --i) {
            if (mended.at(i) != QLatin1Char('\n') ||
                LineFeedBeforeKey(Cp1252::encode(mended.mid(i))) != 0)
                continue;
            mended.remove(i, 1);
            before += i < caret ? 1 : 0;
        }
        if (mended == text)
            return;
        txtOutputString->setText(mended);
        txtOutputString->setCursorPosition(caret - before);
        ShowMsg(WindowRules::kOutputLineFeedLeftOut);
    });
}
