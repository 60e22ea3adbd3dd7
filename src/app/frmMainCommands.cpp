// frmMain: the reader commands AutoScan, Read, Write and Default.
#include "FactoryDefaults.h"
#include "ReaderConfigCheck.h"
#include "SettingsFile.h"
#include "WindowRules.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <exception>

using namespace WindowTexts;

// Runs one command handler. A failure that escapes the handler (out of memory, a broken
// invariant) must not leave the window without its buttons: they come back, the busy count
// is restored and the log says what failed.
template <typename Body> void frmMain::guarded(const char* szCommand, Body body) {
    const int busyBefore = CommandBusy;
    // A stop asked for by a refused close belongs to the operation it ended.
    m_comm.clearStop();
    struct StopReset {
        ucCOMM& link;
        ~StopReset() { link.clearStop(); }
    } stopReset{m_comm};
    try {
        body();
    } catch (const std::exception& e) {
        CommandBusy = busyBefore;
        progressEnd();
        ButtonsEnable(true);
        ShowMsg(QByteArray(szCommand) + " NG - " + e.what());
    } catch (...) {
        CommandBusy = busyBefore;
        progressEnd();
        ButtonsEnable(true);
        ShowMsg(QByteArray(szCommand) + " NG - unexpected failure");
    }
}

void frmMain::cmdAutoScan_Click() {
    guarded("AutoScan", [this] {
        ClearMsg(true);
        // Whoever answers now is the reader the window names.
        m_config.ProductName.clear();
        m_config.ROMSN.clear();
        m_config.ROMVersion.clear();
        cmdShowTKL482->setEnabled(false);
        cmdAutoScan->setEnabled(false);
        cmdReadCardInfo->setEnabled(false);
        ButtonsEnable(false);
        const bool found = m_session.scan();
        if (found) {
            ShowInfo();
        } else {
            showNotFound();
            // What the user can act on: ports that would not open, and why.
            for (const QByteArray& line : m_session.scanFailures())
                ShowMsg(line);
        }
        ButtonsEnable(true);
        cmdReadCardInfo->setEnabled(found);
        txtView->setFocus();
    });
}

void frmMain::showNotFound() {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kApplicationTitle),
                    QString::fromLatin1(ReaderSession::kNotFound), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("msgNotFound"));
    box.exec();
}

void frmMain::cmdShowTKL482_Click() {
    guarded("Read", [this] {
        ++CommandBusy;
        ShowMsg(kReadBegin);
        ButtonsEnable(false);
        progressBegin();
        if (m_module.GetTKL482Info(m_config, chkQuickMode->isChecked())) {
            ShowMsg(kReadOk);
            for (const QByteArray& note : WindowRules::RemoveOutputCarriageReturns(m_config))
                ShowMsg(note);
            ShowTKL482();
        } else {
            ShowMsg(kReadNg);
        }
        progressEnd();
        ButtonsEnable(true);
        --CommandBusy;
    });
}

void frmMain::cmdApply_Click() {
    guarded("Write", [this] {
        ++CommandBusy;
        ButtonsEnable(false);
        progressBegin();
        bool ok = false;
        if (SaveTKL482() && writable() &&
            m_module.SetTKL482Info(m_config, chkQuickMode->isChecked())) {
            noteSpeedChange();
            ok = ShowTKL482();
        }
        ShowMsg(ok ? kWriteOk : kWriteNg);
        progressEnd();
        ButtonsEnable(true);
        txtView->setFocus();
        --CommandBusy;
    });
}

void frmMain::cmdInitialize_Click() {
    guarded("Default", [this] {
        ++CommandBusy;
        bool autoRead = chkAutoRead->isChecked();
        QString reason;
        const QString path = defaultIniPath();
        if (!OpenInfoFile(path, m_config, autoRead, &reason, InfoFileKind::RegularOnly)) {
            showFileFailure(kDefaultOpenNg, path, reason);
            --CommandBusy;
            return;
        }
        chkAutoRead->setChecked(autoRead);
        ButtonsEnable(false);
        progressBegin();
        ShowMsg(kDefaultOpenOk);
        // A value the window cannot show is reported, and written all the same.
        ShowTKL482();
        const bool ok = writable() && m_module.SetTKL482Info(m_config, chkQuickMode->isChecked());
        if (ok)
            noteSpeedChange();
        ShowMsg(ok ? kDefaultWriteOk : kDefaultWriteNg);
        progressEnd();
        ButtonsEnable(true);
        --CommandBusy;
    });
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

QString frmMain::defaultIniPath() const {
    return FactoryDefaults::path(m_start.defaultIniFolders);
}

void frmMain::noteSpeedChange() {
    // The reader keeps its line speed until it powers up again.
    if (m_config.BaudRate != m_comm.BaudRate())
        ShowMsg("The reader uses " + QByteArray::number(m_config.BaudRate) +
                " bit/s after its next power-up (now " + QByteArray::number(m_comm.BaudRate()) +
                "); AutoScan finds it there");
}
