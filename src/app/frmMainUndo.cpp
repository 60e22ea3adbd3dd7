// frmMain: Undo Write, and the status bar line saying where the shown settings came from.
#include "app/LogView.h"
#include "app/OperationScope.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/ReaderBackup.h"
#include "config/files/SettingsFile.h"
#include "keyboard/Cp1252.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTime>

using namespace WindowTexts;

// The backup kept before the last Write, Default, self-test or Undo Write of this session goes
// back byte for byte, with the read-back of a write. A backup of another reader than the one
// now connected is refused.
void frmMain::cmdUndoWrite_Click() {
    if (refusedWhileBusy(kUndoWriteCommand))
        return;
    const QString path = m_module.LastBackup;
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly))
        text = file.read(kMaxInfoFileSize + 1);
    const std::optional<QByteArray> image = ReaderBackup::imageFromText(text);
    if (!image) {
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("it holds no whole EEPROM image");
        ShowMsg(kUndoNoBackup +
                Cp1252::encode(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why) +
                "; nothing written");
        return;
    }
    // The settings of the backup, shown once they are back on the reader.
    ReaderConfig kept = m_config;
    bool autoRead = chkAutoRead->isChecked();
    const bool readable = ReadInfoText(text, kept, autoRead);
    const QByteArray serial = ReaderBackup::serialFromText(text);
    if (!serial.isEmpty() && !m_config.ROMSN.isEmpty() && serial != m_config.ROMSN) {
        ShowMsg(kUndoOtherReader + serial + ", not of " + m_config.ROMSN + "; nothing written");
        return;
    }
    OperationScope::run(*this, kUndoWriteCommand, {.progress = true, .finishes = true},
                        [this, bytes = *image, kept, readable](OperationScope& scope) {
                            const bool ok = m_session.restoreImage(m_module, bytes);
                            if (!scope.alive())
                                return;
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
                                showSource(SourceWritten(portNow(), QTime::currentTime().toString(
                                                                        QStringLiteral("HH:mm"))));
                            txtView->setFocus();
                        });
}

void frmMain::showSource(const QString& szSource) {
    m_source->setText(szSource);
    m_source->setAccessibleName(QStringLiteral("Settings shown: ") + szSource);
}

QString frmMain::portNow() const {
    return QStringLiteral("COM%1").arg(m_comm.CommPort());
}
