// frmMain: the control-character pick lists beside the key-sequence boxes.
#include "app/frmMain.h"
#include "keyboard/AsciiName.h"
#include "keyboard/ControlCharNames.h"
#include "keyboard/TextBoxEx.h"

#include <QComboBox>

void frmMain::connectControlCharLists() {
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
