// frmMain: the reader commands AutoScan, Read, Write and Default.
#include "ConfirmBox.h"
#include "Cp1252.h"
#include "FactoryDefaults.h"
#include "OperationScope.h"
#include "ReaderBackup.h"
#include "ReaderConfigCheck.h"
#include "WindowRules.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTime>

using namespace WindowTexts;

namespace {
QString now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

void showNotFound(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(frmMain::kApplicationTitle),
                    QString::fromLatin1(ReaderSession::kNotFound), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgNotFound"));
    box.exec();
}
} // namespace

void frmMain::cmdAutoScan_Click() {
    if (refusedWhileBusy(kAutoScanCommand))
        return;
    OperationScope::run(*this, kAutoScanCommand, {}, [this](OperationScope& scope) {
        ClearMsg(true);
        // Whoever answers now is the reader the window names.
        m_config.ProductName.clear();
        m_config.ROMSN.clear();
        m_config.ROMVersion.clear();
        cmdShowTKL482->setEnabled(false);
        cmdAutoScan->setEnabled(false);
        cmdReadCardInfo->setEnabled(false);
        const bool found = m_session.scan();
        if (!scope.alive())
            return;
        if (found)
            ShowInfo();
        else if (!m_comm.stopRequested()) { // a scan stopped by a close found nothing to report
            showNotFound(this);
            if (!scope.alive())
                return;
            // What the user can act on: ports that would not open, and why.
            for (const QByteArray& line : m_session.scanFailures())
                ShowMsg(line);
        }
        if (!scope.alive())
            return;
        scope.buttonsBack();
        cmdReadCardInfo->setEnabled(found);
        txtView->setFocus();
    });
}

void frmMain::cmdShowTKL482_Click() {
    if (refusedWhileBusy(kReadCommand))
        return;
    OperationScope::run(*this, kReadCommand, {.progress = true}, [this](OperationScope& scope) {
        const bool ok = m_session.read(m_module, m_config, chkQuickMode->isChecked());
        if (!ok || !scope.alive())
            return;
        showSource(SourceFromReader(portNow(), now()));
        for (const QByteArray& note : WindowRules::RemoveOutputCarriageReturns(m_config))
            ShowMsg(note);
        ShowTKL482();
    });
}

void frmMain::cmdApply_Click() {
    if (refusedWhileBusy(kWriteCommand))
        return;
    OperationScope::run(*this, kWriteCommand, {.progress = true, .finishes = true},
                        [this](OperationScope& scope) {
                            const bool ok = m_session.write(
                                m_module, m_config, chkQuickMode->isChecked(),
                                [this] { return SaveTKL482() && writable(); },
                                [this] {
                                    noteSpeedChange();
                                    // The record as written, filters clamped.
                                    return ShowTKL482();
                                });
                            if (!scope.alive())
                                return;
                            if (ok)
                                showSource(SourceWritten(portNow(), now()));
                            txtView->setFocus();
                        });
}

// Default.ini must carry a whole configuration: a file that lacks a setting or holds a value
// the reader cannot take is refused, naming what is wrong, before the reader is touched.
void frmMain::cmdInitialize_Click() {
    if (refusedWhileBusy(kDefaultCommand))
        return;
    const QString path = FactoryDefaults::path(m_start.defaultIniFolders);
    bool autoRead = chkAutoRead->isChecked();
    QList<QByteArray> problems;
    // Loaded aside: a No leaves the record as it was.
    ReaderConfig loaded = m_config;
    // A FIFO or device named Default.ini would hold the window until a writer came.
    if (!ReaderSession::openDefault(path, loaded, autoRead, problems, this,
                                    InfoFileKind::RegularOnly)) {
        // The NG line, then the file and what is wrong with it.
        for (const QByteArray& problem : problems)
            ShowMsg(problem);
        return;
    }
    if (!confirmDestroying("msgConfirmDefault", QString::fromLatin1(kConfirmDefault)
                                                    .arg(QDir::toNativeSeparators(
                                                        QFileInfo(path).absoluteFilePath()))) ||
        refusedWhileBusy(kDefaultCommand))
        return;
    m_config = loaded;
    chkAutoRead->setChecked(autoRead);
    OperationScope::run(*this, kDefaultCommand, {.progress = true, .finishes = true},
                        [this, path](OperationScope&) {
                            m_session.writeDefault(
                                m_module, m_config, chkQuickMode->isChecked(),
                                // A value the window cannot show is reported, and written all
                                // the same.
                                [this, path] {
                                    ShowTKL482();
                                    showSource(SourceDefault(QFileInfo(path).fileName()));
                                },
                                [this] {
                                    noteSpeedChange();
                                    return true;
                                });
                        });
}

bool frmMain::confirmDestroying(const char* szObjectName, const QString& szWhat) {
    const QString backups = QDir::toNativeSeparators(ReaderBackup::folder());
    return ConfirmBox::ask(this, QString::fromLatin1(szObjectName),
                           QString::fromLatin1(kApplicationTitle),
                           szWhat + u' ' + QString::fromLatin1(kConfirmQuestion),
                           QString::fromLatin1(kConfirmBackup).arg(backups));
}

// The record's values the reader's registers cannot take as they stand (a byte 00 or FF that
// would cut a text short, a code beyond one byte) are named and nothing is written, as
// tkl482ctl refuses them.
bool frmMain::writable() {
    const QList<QByteArray> problems = ReaderConfigProblems(m_config);
    for (const QByteArray& problem : problems)
        ShowMsg(problem);
    return problems.isEmpty();
}

void frmMain::noteSpeedChange() {
    // The reader keeps its line speed until it powers up again.
    if (m_config.BaudRate != m_comm.BaudRate())
        ShowMsg("The reader uses " + QByteArray::number(m_config.BaudRate) +
                " bit/s after its next power-up (now " + QByteArray::number(m_comm.BaudRate()) +
                "); AutoScan finds it there");
}
