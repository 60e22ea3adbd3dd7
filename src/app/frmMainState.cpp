// frmMain: which reader the window shows, where its settings came from and how many of them are
// not written yet - in the title and the status line.
#include "app/ConfirmBox.h"
#include "app/SettingsPages.h"
#include "app/StringTablePage.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QLabel>
#include <QStatusBar>

using namespace WindowTexts;

void frmMain::buildStateLine() {
    m_readerLabel = new QLabel;
    m_readerLabel->setObjectName(QStringLiteral("labReader"));
    m_unwrittenLabel = new QLabel;
    m_unwrittenLabel->setObjectName(QStringLiteral("labUnwritten"));
    statusBar()->addWidget(m_readerLabel);
    statusBar()->addWidget(m_unwrittenLabel);
    // Both signals lead to the same recount, since shownSettings reads the pages and the table.
    // m_pages and m_table must exist before this runs.
    connect(m_pages, &SettingsPages::changed, this, &frmMain::noteEdit);
    connect(m_table, &StringTablePage::edited, this, &frmMain::noteEdit);
}

ReaderConfig frmMain::shownSettings() {
    // Starting from m_config carries over whatever the controls don't set, so it can't count as
    // changed.
    ReaderConfig shown = m_config;
    m_pages->save(shown, false);
    StringTable::ConvertFromLines(m_table->lines(), shown);
    return shown;
}

void frmMain::settingsShownAsKept() {
    // The baseline is read back from the controls, not taken from m_config, so a value that a
    // control shows differently doesn't count as an edit.
    m_shownBaseline = shownSettings();
    m_unwritten = 0;
    showState();
}

void frmMain::noteEdit() {
    // While ShowUpdating is raised, code is filling the controls, not the user; without a baseline
    // there is nothing to compare with.
    if (ShowUpdating != 0 || !m_shownBaseline)
        return;
    m_unwritten = WindowRules::ChangedSettings(*m_shownBaseline, shownSettings());
    showState();
}

void frmMain::showState() {
    QString reader;
    if (!labPort->text().isEmpty() && !m_config.ROMSN.isEmpty())
        reader = QStringLiteral("COM%1 %2")
                     .arg(m_comm.CommPort())
                     .arg(QString::fromLatin1(m_config.ROMSN));
    // After a removal the port header, such as "COM3 — removed", replaces port and serial.
    if (m_readerGone)
        reader = labPort->text();
    QString source = m_sourceText;
    // The source names its reader only when that differs from the one in m_config.
    if (!m_sourceSerial.isEmpty() && m_sourceSerial != m_config.ROMSN)
        source = SourceOfReader(source, m_sourceSerial);
    m_source->setText(source);
    m_source->setAccessibleName(QStringLiteral("Settings shown: ") + source);
    m_readerLabel->setText(reader);
    m_readerLabel->setAccessibleName(QStringLiteral("Reader: ") + reader);
    const QString unwritten = WindowRules::UnwrittenText(m_unwritten);
    m_unwrittenLabel->setText(unwritten);
    // The label is empty when nothing is unwritten, so assistive tools get words instead.
    m_unwrittenLabel->setAccessibleName(unwritten.isEmpty() ? QStringLiteral("No unwritten changes")
                                                            : unwritten);
    setWindowTitle(WindowRules::StateTitle(m_caption, reader, source, m_unwritten));
}

bool frmMain::goOnDespiteEdits(const char* szConsequence) {
    // True lets the caller go on; with nothing unwritten the user isn't asked.
    if (m_unwritten == 0)
        return true;
    return ConfirmBox::ask(
        this, QStringLiteral("msgConfirmDiscard"), QString::fromLatin1(kApplicationTitle),
        QString::fromLatin1(kConfirmDiscard)
                .arg(WindowRules::UnwrittenText(m_unwritten), QString::fromLatin1(szConsequence)) +
            u' ' + QString::fromLatin1(kConfirmQuestion),
        QString::fromLatin1(kDiscardDetails));
}
