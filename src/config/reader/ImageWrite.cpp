// modTKL482: backups of what the reader holds, and writing a whole image back.
#include "config/files/ReaderBackup.h"
#include "config/files/SettingsForReader.h"
#include "config/reader/modTKL482.h"
#include "link/PortName.h"
#include "link/ucCOMM.h"

#include <QDir>
#include <QFile>

namespace {
constexpr char kBackupKept[] = "Backup of the reader's settings: ";
// Goes around the error text together with kNoBackupEnd.
constexpr char kNoBackup[] = "No backup of the reader's settings (";
constexpr char kNoBackupEnd[] = "); nothing written";
constexpr char kNotRead[] = "the reader's EEPROM could not be read whole";
// Reads of one register before it counts as unreadable.
constexpr int kRegisterAttempts = 3;
// Steps of an image write: the writes, then the read-back.
constexpr double kImageWriteStep = 0.5;
constexpr double kImageReadBackStep = 1.0;
// Also the total of the progress bar; the writes take the stretch from 0.5 to 1.0.
constexpr double kImageLastStep = 1.5;
} // namespace

// Fallback for when no verified dump is at hand. It collects into a local array and hands it over
// only when every register was read, so a failure leaves the caller's image as it was.
bool modTKL482::readImageByRegisters(QByteArray& image, const std::function<bool()>& cancelled) {
    const QPointer<ucCOMM> link = m_comm;
    QByteArray read(RegisterMap::kEepromSize, '\0');
    for (qint32 a = 0; a < read.size(); ++a) {
        quint8 value = 0;
        bool ok = false;
        // A stop, a cancel or a lost link ends the tries with ok still false, so it counts like a
        // register that could not be read.
        for (int i = 0; i < kRegisterAttempts && !ok && link && !link->stopRequested() &&
                        !(cancelled && cancelled());
             ++i)
            ok = confirmedRead(a, value);
        if (!link || !ok)
            return false;
        read[a] = static_cast<char>(value);
    }
    image = read;
    return true;
}

bool modTKL482::keepBackup(const ReaderConfig& current, bool readOk,
                           const std::function<bool()>& cancelled) {
    ReaderConfig kept = current;
    // The backup is made even when the settings could not be read; this flag records that in it.
    kept.Valid = readOk;
    QByteArray image = ImageValid ? EEPROMImage : QByteArray();
    // A backup holds the whole image: without a verified dump it is read register by register.
    const QPointer<ucCOMM> link = m_comm;
    if (image.isEmpty() && link && !readImageByRegisters(image, cancelled))
        image.clear();
    if (!link)
        return false;
    // Stands as the reason when there is no image and save is not called at all.
    QString error = QString::fromLatin1(kNotRead);
    QString path;
    ReaderBackup::Header header;
    header.productName = current.ProductName;
    header.romSN = current.ROMSN;
    header.romVersion = current.ROMVersion;
    header.change = ChangeName;
    if (m_comm)
        header.port = portName(m_comm->CommPort());
    if (!image.isEmpty())
        path = ReaderBackup::save(BackupFolder, header, kept, image, &error);
    // Closed even if this backup fails, so that later writes are not noted under the previous
    // change.
    Changes.close();
    if (path.isEmpty()) {
        BackupError = QString::fromLatin1(kNoBackup) + error + QString::fromLatin1(kNoBackupEnd);
        if (m_window)
            m_window->ShowMsg(BackupError.toLocal8Bit());
        return false;
    }
    BackupError.clear();
    LastBackup = path;
    // The fields are filled by position, in the order ReaderChange declares them: no image after
    // the change yet and no values written.
    if (RecordChanges)
        Changes.begin({path, ChangeName, header.port, header.romSN, image, std::nullopt, {}});
    if (m_window)
        m_window->ShowMsg(kBackupKept + QFile::encodeName(QDir::toNativeSeparators(path)));
    return true;
}

bool modTKL482::TakeBackup(const std::function<bool()>& cancelled) {
    const QPointer<ucCOMM> link = m_comm;
    if (!link)
        return false;
    ReaderConfig current;
    NoProgress = true;
    // A failed read does not end the backup: keepBackup still saves the image and marks the
    // settings as not valid.
    const bool readOk = GetTKL482Info(current, true) && current.Valid;
    if (!link)
        return false;
    NoProgress = false;
    return keepBackup(current, readOk, cancelled);
}

// Works in a fixed order: read what the reader holds, let the caller's check accept it, keep a
// backup, write, read back. A refusal by the check therefore comes before anything is kept or
// written.
bool modTKL482::SetEEPROMImage(const QByteArray& image,
                               const std::function<bool(const QByteArray&)>& holdsWhatWasLeft) {
    const QPointer<ucCOMM> link = m_comm;
    if (!link || image.size() != RegisterMap::kEepromSize)
        return false;
    // The bar's share of each phase goes back to the whole bar on every way out.
    struct ProgressShare {
        double& base;
        double& span;
        const QPointer<ucCOMM>& link;
        ~ProgressShare() {
            // Once the link is gone the references are left alone. link is declared before share,
            // so it still exists when this runs.
            if (!link)
                return;
            base = 0.0;
            span = 1.0;
        }
    } share{m_progressBase, m_progressSpan, link};
    ReaderConfig current;
    bool readOk = false;
    // What the reader holds is looked at before anything is kept or written.
    const bool keep = KeepBackups;
    // Off for the read alone, so that no backup is made before the check below has accepted the
    // reader.
    KeepBackups = false;
    const bool read = readBeforeChange(current, readOk);
    KeepBackups = keep;
    if (!read || !link)
        return false;
    // The check gets an empty array when there is no verified dump and has to decide on that too.
    if (holdsWhatWasLeft && !holdsWhatWasLeft(ImageValid ? EEPROMImage : QByteArray()))
        return false;
    if (KeepBackups && !keepBackup(current, readOk))
        return false;
    // Only the registers that differ are written; without a dump of what the reader holds,
    // every one is.
    const QByteArray baseline = ImageValid ? EEPROMImage : QByteArray();
    m_written.clear();
    m_progressTotal = kImageLastStep;
    ShowStep(kImageWriteStep, "SetEEPROM...");
    bool ok = true;
    for (qint32 a = 0; a < image.size() && ok; ++a) {
        // An image equal to the baseline causes no write at all, but is still read back.
        if (!baseline.isEmpty() && baseline[a] == image[a])
            continue;
        // For 512 registers, a = 256 gives 0.5 + 0.5 * 256 / 512 = 0.75. The product is a double
        // before the division, so no fraction is lost.
        reportProgress(kImageWriteStep + (kImageReadBackStep - kImageWriteStep) * a / image.size());
        // A stop is noticed after the register in progress and counts as a failure; the reader
        // then holds a mix of old and new registers.
        ok = writeRegister(a, static_cast<quint8>(image[a])) && link && !link->stopRequested();
        if (!link)
            return false;
    }
    ShowStep(kImageReadBackStep, ok ? "SetEEPROM OK" : "SetEEPROM NG");
    if (!ok)
        return false;
    ShowStep(kImageReadBackStep, "ReadBack...");
    // Writes that all succeeded are not enough: this comparison decides the result.
    const bool same = readBack(baseline, kImageReadBackStep);
    if (!link)
        return false;
    ShowStep(kImageLastStep, same ? "ReadBack OK" : "ReadBack NG");
    return same;
}
