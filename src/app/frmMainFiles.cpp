// frmMain: settings files - Open and Save, dropped files, and the program's own settings file
// that keeps the last configuration from one run to the next.
#include "app/StringTablePage.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/SettingsFile.h"
#include "config/model/StringTableLine.h"
#include "keyboard/Cp1252.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryFile>
#include <QUrl>

using namespace WindowTexts;

namespace {

// "Text|*.txt|All|*.*" as the dialog shows it: "Text (*.txt);;All (*.*)".
QString dialogFilter(const QString& szFilter) {
    const QStringList parts = szFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

// Whether a file can be created in the folder. Asked by trying: permission bits say nothing
// about read-only media, and nothing at all for an administrator.
bool folderWritable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tkl482-probe-XXXXXX")));
    return probe.open();
}

// The one local .txt file a drop carries, or nothing.
QString droppedSettingsFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0 || !info.isFile())
        return {};
    return path;
}

bool realFileDialog(QWidget* parent, QString& lastFolder, QString& szFileName, bool bShowSave,
                    const QString& szFilter) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CommonDialog"));
    dialog.setNameFilter(dialogFilter(szFilter));
    dialog.setAcceptMode(bShowSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(bShowSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without extension is used as typed; an existing file is replaced as chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!lastFolder.isEmpty())
        dialog.setDirectory(lastFolder);
    if (!szFileName.isEmpty())
        dialog.selectFile(szFileName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    szFileName = chosen.first();
    lastFolder = QFileInfo(szFileName).absolutePath();
    return true;
}

} // namespace

// Both empty: no place to keep the last configuration, and none is restored.
QString frmMain::lastSettingsWritePath() const {
    const QString file = QString::fromLatin1(kLastSettingsFile);
    if (m_start.programFolder.isEmpty() && m_start.userFolder.isEmpty())
        return {};
    // An installed program does not even probe its folder.
    if (m_start.installed)
        return m_start.userFolder.isEmpty() ? QString() : QDir(m_start.userFolder).filePath(file);
    if (folderWritable(m_start.programFolder) || m_start.userFolder.isEmpty())
        return QDir(m_start.programFolder).filePath(file);
    return QDir(m_start.userFolder).filePath(file);
}

QString frmMain::lastSettingsReadPath() const {
    const QString file = QString::fromLatin1(kLastSettingsFile);
    const QString written = lastSettingsWritePath();
    if (written.isEmpty())
        return {};
    // Until the first close has kept a per-user copy, the program folder's file (placed there
    // by the installer or an earlier writable run) is the last configuration.
    if (QFileInfo(written).isFile())
        return written;
    return QDir(m_start.programFolder).filePath(file);
}

// Hook C: the last configuration, shown as it was kept. A missing file is silent; one that is
// there but cannot be taken (not a regular file, a value that is not well-formed) is named
// once start-up has cleared the log.
void frmMain::hookRestoreLastSettings() {
    m_restoreProblem.clear();
    const QString path = lastSettingsReadPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    bool autoRead = chkAutoRead->isChecked();
    QString reason;
    if (!OpenInfoFile(path, m_config, autoRead, &reason, InfoFileKind::RegularOnly)) {
        m_restoreProblem = QStringLiteral("%1: %2; not restored").arg(path, reason);
        return;
    }
    chkAutoRead->setChecked(autoRead);
    ShowTKL482();
    showSource(SourceFromLastSettings(QFileInfo(path).fileName()));
}

// Hook D: the window as it stands, kept for the next start. The save replaces the previous
// file only once complete, so a failed save leaves the last good one; the reason goes to the
// log and, as the window is closing, to standard error. After a Write or Default the close
// waited for ended NG, what the reader was last read or written to hold is kept instead, or,
// when the window never knew it, the previous file stays.
bool frmMain::hookKeepLastSettings(QByteArray& problem) {
    const QString path = lastSettingsWritePath();
    if (path.isEmpty())
        return true;
    ReaderConfig kept;
    QList<StringTableEntryLine> lines;
    if (m_keepReaderHolds) {
        if (!m_readerHolds)
            return true;
        kept = *m_readerHolds;
        lines = StringTable::LinesFromConfig(kept);
    } else {
        SaveTKL482();
        kept = m_config;
        lines = m_table->lines();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (SaveInfoFile(path, kept, lines, chkAutoRead->isChecked(), &reason,
                     InfoFileKind::RegularOnly))
        return true;
    const QString message = QStringLiteral("%1 not kept: %2").arg(path, reason);
    qWarning("%s", qPrintable(message));
    problem = Cp1252::encode(message);
    return false;
}

void frmMain::readerNowHolds() {
    m_readerHolds = m_config;
    m_keepReaderHolds = false;
}

void frmMain::showFileFailure(const char* szNg, const QString& szFileName, const QString& reason) {
    ShowMsg(szNg);
    ShowMsg(Cp1252::encode(szFileName + QStringLiteral(": ") + reason));
}

bool frmMain::GetFileName(QString& szFileName, bool bShowSave, const QString& szFilter) {
    if (fileDialog)
        return fileDialog(szFileName, bShowSave, szFilter);
    return realFileDialog(this, m_lastDialogFolder, szFileName, bShowSave, szFilter);
}

// Open, Save and drops are refused while an operation runs, before any dialog, and again when the
// dialog returns: the record belongs to the operation meanwhile.
void frmMain::cmdSave_Click() {
    if (refusedWhileBusy(kSaveEntry))
        return;
    if (!SaveTKL482()) {
        ShowMsg(kSaveNg);
        return;
    }
    QString szFileName;
    if (!GetFileName(szFileName, true, QString::fromLatin1(kSettingsFilter)) ||
        refusedWhileBusy(kSaveEntry))
        return;
    QString reason;
    if (!SaveInfoFile(szFileName, m_config, m_table->lines(), chkAutoRead->isChecked(), &reason,
                      InfoFileKind::RegularOnly)) {
        showFileFailure(kSaveFileNg, szFileName, reason);
        return;
    }
    ShowMsg(kSaveFileOk);
}

void frmMain::cmdOpen_Click() {
    if (refusedWhileBusy(kOpenEntry))
        return;
    QString szFileName;
    if (!GetFileName(szFileName, false, QString::fromLatin1(kOpenFilter)) ||
        refusedWhileBusy(kOpenEntry))
        return;
    openSettingsFile(szFileName);
}

void frmMain::openSettingsFile(const QString& szFileName) {
    bool autoRead = chkAutoRead->isChecked();
    QString reason;
    if (!OpenInfoFile(szFileName, m_config, autoRead, &reason, InfoFileKind::RegularOnly)) {
        showFileFailure(kOpenFileNg, szFileName, reason);
        return;
    }
    chkAutoRead->setChecked(autoRead);
    ShowMsg(kOpenFileOk);
    ShowTKL482();
    showSource(SourceFromFile(QFileInfo(szFileName).fileName()));
    if (cmdAutoScan->isEnabled() && m_comm.PortOpen()) {
        cmdApply->setEnabled(true);
        cmdShowTKL482->setEnabled(true);
    }
}

// A settings file dropped on the window opens as Open would open it. Refused while a reader
// operation runs, so that a drop cannot change the window under a Read or Write.
void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedSettingsFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = droppedSettingsFile(event->mimeData());
    if (path.isEmpty() || refusedWhileBusy(kDropEntry)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    openSettingsFile(path);
}
