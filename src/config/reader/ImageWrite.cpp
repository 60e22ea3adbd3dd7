// modTKL482: backups of what the reader holds, and writing a whole image back.
#include "config/files/ReaderBackup.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QDir>
#include <QFile>

namespace {
constexpr char kBackupKept[] = "Backup of the reader's settings: ";
constexpr char kNoBackup[] = "No backup of the reader's settings (";
constexpr char kNothingWritten[] = "); nothing written";
constexpr char kNotRead[] = "they could not be read";
// Steps of an image write: the writes, then the read-back.
constexpr double kImageWriteStep = 0.5;
constexpr double kImageReadBackStep = 1.0;
constexpr double kImageLastStep = 1.5;
} // namespace

bool modTKL482::keepBackup(const ReaderConfig& current, bool readOk) {
    ReaderConfig kept = current;
    kept.Valid = readOk;
    const QByteArray image = ImageValid ? EEPROMImage : QByteArray();
    QString error = QString::fromLatin1(kNotRead);
    QString path;
    if (readOk || !image.isEmpty())
        path = ReaderBackup::save(BackupFolder.isEmpty() ? ReaderBackup::folder() : BackupFolder,
                                  kept, image, &error);
    if (path.isEmpty()) {
        if (m_window)
            m_window->ShowMsg(kNoBackup + error.toLocal8Bit() + kNothingWritten);
        return false;
    }
    LastBackup = path;
    if (m_window)
        m_window->ShowMsg(kBackupKept + QFile::encodeName(QDir::toNativeSeparators(path)));
    return true;
}

bool modTKL482::TakeBackup() {
    const QPointer<ucCOMM> link = m_comm;
    if (!link)
        return false;
    ReaderConfig current;
    NoProgress = true;
    const bool readOk = GetTKL482Info(current, true) && current.Valid;
    if (!link)
        return false;
    NoProgress = false;
    return keepBackup(current, readOk);
}

bool modTKL482::SetEEPROMImage(const QByteArray& image) {
    const QPointer<ucCOMM> link = m_comm;
    if (!link || image.size() != RegisterMap::kEepromSize)
        return false;
    // The bar's share of each phase goes back to the whole bar on every way out.
    struct ProgressShare {
        double& base;
        double& span;
        const QPointer<ucCOMM>& link;
        ~ProgressShare() {
            if (!link)
                return;
            base = 0.0;
            span = 1.0;
        }
    } share{m_progressBase, m_progressSpan, link};
    ReaderConfig current;
    bool readOk = false;
    if (!readBeforeChange(current, readOk))
        return false;
    // Only the registers that differ are written; without a dump of what the reader holds,
    // every one is.
    const QByteArray baseline = ImageValid ? EEPROMImage : QByteArray();
    m_written.clear();
    m_progressTotal = kImageLastStep;
    ShowStep(kImageWriteStep, "SetEEPROM...");
    bool ok = true;
    for (qint32 a = 0; a < image.size() && ok; ++a) {
        if (!baseline.isEmpty() && baseline[a] == image[a])
            continue;
        reportProgress(kImageWriteStep + (kImageReadBackStep - kImageWriteStep) * a / image.size());
        ok = writeRegister(a, static_cast<quint8>(image[a])) && link && !link->stopRequested();
        if (!link)
            return false;
    }
    ShowStep(kImageReadBackStep, ok ? "SetEEPROM OK" : "SetEEPROM NG");
    if (!ok)
        return false;
    ShowStep(kImageReadBackStep, "ReadBack...");
    const bool same = readBack(baseline, kImageReadBackStep);
    if (!link)
        return false;
    ShowStep(kImageLastStep, same ? "ReadBack OK" : "ReadBack NG");
    return same;
}
