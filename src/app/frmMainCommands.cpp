// frmMain: the reader commands AutoScan, Read, Write and Default.
#include "app/ConfirmBox.h"
#include "app/LogView.h"
#include "app/OperationScope.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/FactoryDefaults.h"
#include "config/files/ReaderBackup.h"
#include "config/model/ReaderConfigCheck.h"
#include "keyboard/Cp1252.h"
#include "link/CommDeviceMap.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>

using namespace WindowTexts;

namespace {
QString now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

// "not found TKL-482", with each port looked at and why no reader was there.
void showNotFound(QWidget* parent, const QList<QByteArray>& reasons) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(frmMain::kApplicationTitle),
                    QString::fromLatin1(ReaderSession::kNotFound), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgNotFound"));
    QStringList lines;
    for (const QByteArray& line : reasons)
        lines << Cp1252::decode(line);
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    box.exec();
}

int portsInMap() {
    return static_cast<int>(CommDeviceMap::current().size());
}
} // namespace

void frmMain::cmdAutoScan_Click() {
    if (refusedWhileBusy(kAutoScanCommand))
        return;
    OperationScope::run(*this, kAutoScanCommand, {.progress = true}, [this](OperationScope& scope) {
        scope.onEnd = [this] { offerStop(false); };
        // A failure escaping the scan leaves the window as a scan that found nothing: port
        // closed, no reader named, no reader command enabled.
        scope.onFailure = [this] {
            m_comm.setPortOpen(false);
            m_config.ProductName.clear();
            m_config.ROMSN.clear();
            m_config.ROMVersion.clear();
            for (QLabel* l : {labPort, labROMSN, labROMVersion, labProduct})
                l->clear();
            m_cardButtonHeld = false;
            for (QPushButton* b :
                 {cmdInitialize, cmdShowTKL482, cmdApply, cmdTest, cmdReadCardInfo})
                b->setEnabled(false);
        };
        ClearMsg(true);
        m_readerGone = false;
        // Whoever answers now is the reader the window names, and what another reader held is
        // no longer known.
        m_readerHolds.reset();
        m_config.ProductName.clear();
        m_config.ROMSN.clear();
        m_config.ROMVersion.clear();
        cmdShowTKL482->setEnabled(false);
        cmdAutoScan->setEnabled(false);
        cmdReadCardInfo->setEnabled(false);
        offerStop(true);
        // The share of the candidates tried: every port of the map (and the remembered one) at
        // every speed.
        const double candidates =
            (portsInMap() + 1.0) * (QByteArray(ReaderSession::kSpeeds).count(',') + 1);
        int tried = 0;
        ReaderSearch::Hooks hooks;
        hooks.trying = [this, &tried, candidates](int port, qint32 speed) {
            showStepProgress(QStringLiteral("COM%1 at %2 bit/s").arg(port).arg(speed),
                             ++tried / candidates);
        };
        const ReaderSearch::Report report = m_session.scan(hooks);
        if (!scope.alive())
            return;
        if (report.found) {
            ShowInfo();
        } else if (!m_comm.stopRequested()) { // a stopped scan found nothing to report
            // What the user can act on, in the log first and then in the box: each port and
            // why no reader was there.
            const QList<QByteArray> reasons = ReaderSession::ReasonLines(report);
            for (const QByteArray& line : reasons)
                ShowMsg(line);
            showNotFound(this, reasons);
        }
        if (!scope.alive())
            return;
        scope.buttonsBack();
        cmdReadCardInfo->setEnabled(report.found);
        txtView->setFocus();
    });
}

void frmMain::cmdShowTKL482_Click() {
    if (refusedWhileBusy(kReadCommand) || refusedWithoutReader(kReadCommand))
        return;
    OperationScope::run(*this, kReadCommand, {.progress = true}, [this](OperationScope& scope) {
        const bool ok = m_session.read(m_module, m_config, chkQuickMode->isChecked());
        if (!ok || !scope.alive())
            return;
        showSource(SourceFromReader(portNow(), now()));
        for (const QByteArray& note : WindowRules::RemoveOutputCarriageReturns(m_config))
            ShowMsg(note);
        for (const QByteArray& note : WindowRules::RemoveOutputLineFeedsBeforeKeys(m_config))
            ShowMsg(note);
        ShowTKL482();
        readerNowHolds();
    });
}

void frmMain::cmdApply_Click() {
    if (refusedWhileBusy(kWriteCommand) || refusedWithoutReader(kWriteCommand))
        return;
    OperationScope::run(*this, kWriteCommand, {.progress = true, .finishes = true},
                        [this](OperationScope& scope) {
                            const bool ok = m_session.write(
                                m_module, m_config, chkQuickMode->isChecked(),
                                [this] { return SaveTKL482() && writable(); },
                                [this] {
                                    noteSpeedChange();
                                    // The record as written, filters clamped. The verdict is
                                    // the read-back's: a value the lists show as one of their
                                    // own is reported by its line, not made a failure.
                                    ShowTKL482();
                                    return true;
                                });
                            if (!scope.alive())
                                return;
                            if (ok) {
                                readerNowHolds();
                                showSource(SourceWritten(portNow(), now()));
                            } else {
                                scope.markFailed();
                            }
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
    // Loaded aside: a No leaves the record as it was, and it is taken in only once there is
    // a reader to write it to.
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
        refusedWhileBusy(kDefaultCommand) || refusedWithoutReader(kDefaultCommand))
        return;
    m_config = loaded;
    chkAutoRead->setChecked(autoRead);
    OperationScope::run(*this, kDefaultCommand, {.progress = true, .finishes = true},
                        [this, path](OperationScope& scope) {
                            const bool ok = m_session.writeDefault(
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
                            if (!scope.alive())
                                return;
                            if (ok)
                                readerNowHolds();
                            else
                                scope.markFailed();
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
