// frmMain: Undo Write and the list of backups, and the status bar line saying where the shown
// settings came from.
#include "app/BackupListDialog.h"
#include "app/ConfirmBox.h"
#include "app/LogView.h"
#include "app/OperationScope.h"
#include "app/UndoTexts.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/ReaderBackup.h"
#include "config/files/SettingsFile.h"
#include "config/files/SettingsForReader.h"
#include "keyboard/Cp1252.h"
#include "link/PortName.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTime>

using namespace WindowTexts;

namespace {
// Ends a refusal.
QByteArray nothingWritten() {
    return QByteArray("; ") + ::kNothingWritten;
}

QByteArray shownPath(const QString& path) {
    return Cp1252::encode(QDir::toNativeSeparators(path));
}
} // namespace

// The change made last (and not yet taken back) goes back: its backup is written back byte for
// byte, only onto the reader that still holds what that change left. What the undo replaces is
// kept as a backup too, but is no change to undo: the next Undo goes one change further back.
void frmMain::cmdUndoWrite_Click() {
    if (refusedWhileBusy(kUndoWriteCommand))
        return;
    if (m_module.Changes.isEmpty()) {
        ShowMsg(UndoTexts::kNothingToUndo);
        return;
    }
    restoreBackup(m_module.Changes.at(m_module.Changes.size() - 1).backup);
}

void frmMain::cmdBackups_Click() {
    if (refusedWhileBusy(UndoTexts::kListCommand) || refusedWithoutReader(UndoTexts::kListCommand))
        return;
    const QString dir = m_module.BackupFolder;
    const QList<ReaderBackup::Listed> backups =
        ReaderBackup::list(dir.isEmpty() ? ReaderBackup::folder() : dir);
    const QString chosen =
        backupChooser ? backupChooser(backups) : BackupListDialog::choose(this, backups);
    if (!chosen.isEmpty() && !refusedWhileBusy(UndoTexts::kListCommand) &&
        !refusedWithoutReader(UndoTexts::kListCommand))
        restoreBackup(chosen);
}

void frmMain::restoreBackup(const QString& path) {
    using namespace UndoTexts;
    const ReaderBackup::FileRead file = ReaderBackup::readFile(path);
    if (!file.readable) {
        ShowMsg(kUndoNoBackup + shownPath(path) + ": " + Cp1252::encode(file.why) +
                nothingWritten());
        return;
    }
    const ReaderBackup::Parsed& backup = file.parsed;
    if (!file.isBackup || !backup.ok()) {
        const QString why = file.isBackup ? backup.problem : QStringLiteral("it is no backup");
        ShowMsg(kNotWhole + shownPath(path) + kNotWholeEnd + Cp1252::encode(why) +
                nothingWritten());
        return;
    }
    ChangeHistory& changes = m_module.Changes;
    const qsizetype index = changes.indexOf(path);
    const QByteArray& serial = backup.header.romSN;
    const QByteArray& mine = m_config.ROMSN;
    // Another firmware serial number is another reader, whatever its image.
    if (!serial.isEmpty() && !mine.isEmpty() && serial != mine) {
        ShowMsg(kUndoOtherReader + serial + ", not of " + mine + nothingWritten());
        return;
    }
    if (index >= 0) {
        if (changes.at(index).before != backup.image) {
            ShowMsg(kNotWhole + shownPath(path) + kChangedOnDisk + nothingWritten());
            return;
        }
        if (!changes.oneReaderFrom(index)) {
            ShowMsg(QByteArray(kOtherReaderLater) + nothingWritten());
            return;
        }
    } else {
        // A backup of another session or of tkl482ctl: its serial number must match, and the
        // user is asked, as its image cannot tell the reader.
        if (serial.isEmpty() || mine.isEmpty()) {
            ShowMsg(QByteArray(kNoSerial) + nothingWritten());
            return;
        }
        const ReaderBackup::Header& h = backup.header;
        const QString text =
            QString::fromLatin1(kAskForeign)
                .arg(Cp1252::decode(h.romSN),
                     h.taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     Cp1252::decode(h.port), Cp1252::decode(h.change), portNow());
        if (!ConfirmBox::ask(this, QStringLiteral("msgConfirmRestore"),
                             QString::fromLatin1(kApplicationTitle),
                             text + u' ' + QString::fromLatin1(kConfirmQuestion),
                             QString::fromLatin1(kAskForeignDetails)) ||
            refusedWhileBusy(kUndoWriteCommand) || refusedWithoutReader(kUndoWriteCommand))
            return;
    }
    // The settings of the backup, shown once they are back on the reader.
    ReaderConfig kept = m_config;
    bool autoRead = chkAutoRead->isChecked();
    const bool readable = ReadInfoText(file.text, kept, autoRead);
    ShowMsg(kRestoring + shownPath(path));
    OperationScope::run(
        *this, kUndoWriteCommand, {.progress = true, .finishes = true},
        [this, bytes = backup.image, kept, readable, index](OperationScope& scope) {
            ChangeHistory& history = m_module.Changes;
            // The reader must still hold what the newest change left, for the
            // backup of this session's change to be its own.
            auto holdsWhatWasLeft = [this, index, &history](const QByteArray& now) {
                if (index < 0)
                    return true;
                const ReaderChange& last = history.last();
                const QList<QByteArray> differ = last.differences(now);
                if (differ.isEmpty())
                    return true;
                ShowMsg(UndoTexts::kNotThatReader + last.port + UndoTexts::kNotThatReaderEnd +
                        last.change + " left (" + differ.join("; ") + ")" + nothingWritten());
                return false;
            };
            const bool recording = m_module.RecordChanges;
            m_module.RecordChanges = false;
            const bool ok = m_session.restoreImage(m_module, bytes, holdsWhatWasLeft,
                                                   ReaderSession::kUndoChange);
            if (!scope.alive())
                return;
            m_module.RecordChanges = recording;
            if (index >= 0 && index < history.size()) {
                if (ok) {
                    history.dropFrom(index);
                } else {
                    // Part of the backup may have landed.
                    ReaderChange& last = history.last();
                    last.partly = true;
                    for (qint32 a = 0; a < bytes.size(); ++a)
                        last.written[a].insert(static_cast<quint8>(bytes[a]));
                }
            }
            if (ok && readable) {
                ReaderConfig shown = kept;
                shown.ProductName = m_config.ProductName;
                shown.ROMSN = m_config.ROMSN;
                shown.ROMVersion = m_config.ROMVersion;
                m_config = shown;
                ShowTKL482();
                readerNowHolds();
            } else {
                // What the reader holds now is not known to the window.
                m_readerHolds.reset();
            }
            if (!ok)
                scope.markFailed();
            if (ok)
                showSource(SourceWritten(portNow(),
                                         QTime::currentTime().toString(QStringLiteral("HH:mm"))));
            txtView->setFocus();
        });
}

void frmMain::showSource(const QString& szSource) {
    m_sourceText = szSource;
    m_sourceSerial = SourceIsReader(szSource) ? m_config.ROMSN : QByteArray();
    settingsShownAsKept();
}

QString frmMain::portNow() const {
    return QString::fromLatin1(portName(m_comm.CommPort()));
}
