// frmMain: the string-table routines other parts of the window call, kept under their own
// names; the editor itself is StringTablePage.
#include "StringTablePage.h"
#include "frmMain.h"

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
