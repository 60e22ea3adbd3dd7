// frmMain: who the reader is, and the settings record <-> controls.
#include "app/SettingsPages.h"
#include "app/StringTablePage.h"
#include "app/frmMain.h"
#include "config/model/IdentityAnswers.h"
#include "keyboard/Cp1252.h"

#include <QLabel>
#include <QPointer>

namespace {
QString text(const QByteArray& bytes) {
    return Cp1252::decode(bytes);
}
} // namespace

void frmMain::ShowInfo() {
    labPort->setText(portHeader());
    const QPointer<frmMain> self(this);
    ReaderIdentity id;
    // The polling answer AutoScan got counts as the first of the two that must agree.
    const ReaderSession::Answer answer = m_session.askIdentity(id, m_comm.AutoScanReceive());
    if (!self)
        return;
    m_pages->setFirmware({}, {});
    if (id.productName.isEmpty())
        return;
    labProduct->setText(text(id.productName));
    if (answer != ReaderSession::Answer::Reader)
        return;
    const IdentityAnswers::Version version{id.romSN, id.romVersion};
    labROMSN->setText(text(version.ROMSN));
    labROMVersion->setText(text(version.ROMVersion));
    // The record names the reader now connected, so that showing a configuration later
    // (Open, Default) keeps these labels.
    m_config.ProductName = id.productName;
    m_config.ROMSN = version.ROMSN;
    m_config.ROMVersion = version.ROMVersion;
    ++ShowUpdating;
    m_pages->setFirmware(version.ROMSN, version.ROMVersion);
    --ShowUpdating;
}

bool frmMain::ShowTKL482() {
    const ReaderConfig& c = m_config;
    if (!c.ProductName.isEmpty())
        labPort->setText(portHeader());
    ++ShowUpdating;
    if (!c.ProductName.isEmpty()) {
        labProduct->setText(text(c.ProductName));
        labROMSN->setText(text(c.ROMSN));
        labROMVersion->setText(text(c.ROMVersion));
    }
    const bool allShown = m_pages->show(c);
    m_table->fill(StringTable::LinesFromConfig(c));
    --ShowUpdating;
    m_table->CheckCanAdd();
    m_table->CheckCanModify();
    return allShown;
}

bool frmMain::SaveTKL482() {
    if (!m_pages->save(m_config))
        return false;
    StringTable::ConvertFromLines(m_table->lines(), m_config);
    return true;
}
