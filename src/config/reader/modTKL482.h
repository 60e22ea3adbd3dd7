#pragma once

#include "config/model/ReaderConfig.h"
#include "config/model/RegisterMap.h"
#include "config/reader/MessageSink.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <map>

class ucCOMM;

// The reader's settings, register by register: one getter and one setter per setting,
// and the read-all and write-all sequences built on them. Talks to the reader only
// through the link, and reports progress only through the message sink.
class modTKL482 {
public:
    void InitTKL482(MessageSink* window, ucCOMM* comm);

    // Register access; served from the verified image during a Quick read-all
    // (RegisterAccess.cpp, with InitTKL482 and the private register helpers).
    bool ReadByte(qint32 lAddr, quint8& bValue);
    bool ReadBlock(qint32 lAddr, QByteArray& bBuffer, qint32 lCount = -1, qint32 lStart = 0,
                   bool bTerminalChar = false);
    bool ReadString(qint32 lAddr, qint32 lCount, QByteArray& szText);
    bool WriteString(qint32 lAddr, qint32 lCount, const QByteArray& szText);

    bool GetPrefix(QByteArray& szText);
    bool SetPrefix(const QByteArray& szText);
    bool GetPostfix(QByteArray& szText);
    bool SetPostfix(const QByteArray& szText);
    bool GetOnRemove(QByteArray& szText);
    bool SetOnRemove(const QByteArray& szText);
    bool GetBaudrate(qint32& lBaud);
    bool SetBaudrate(qint32 lBaud);
    bool GetLanguage(qint32& lValue);
    bool SetLanguage(qint32 lValue);
    bool GetDelimiter(qint32& lValue);
    bool SetDelimiter(qint32 lValue);
    bool GetDisplayCardType(bool& bValue);
    bool SetDisplayCardType(bool bValue);
    bool GetCardConvert(bool& bValue);
    bool SetCardConvert(bool bValue);
    bool GetUseRightKeypad(bool& bValue);
    bool SetUseRightKeypad(bool bValue);
    bool GetCardNumericSys(qint32& lValue);
    bool SetCardNumericSys(qint32 lValue);
    bool GetCardNumericSeq(qint32& lValue);
    bool SetCardNumericSeq(qint32 lValue);
    bool GetEMCardNumericSeq(qint32& lValue);
    bool SetEMCardNumericSeq(qint32 lValue);
    bool GetIDWithoutLeadingZeros(bool& bValue);
    bool SetIDWithoutLeadingZeros(bool bValue);
    bool GetCardFilter(int iIndex, CardFilter& oFilter);
    bool SetCardFilter(int iIndex, CardFilter& oFilter);
    bool GetCardInfo(int iIndex, CardConvert& oEntry);
    bool SetCardInfo(int iIndex, const CardConvert& oEntry);

    // Whole configuration, step by step with progress (ReadAllWriteAll.cpp).
    bool GetTKL482Info(ReaderConfig& oConfig, bool bQuick);
    bool SetTKL482Info(ReaderConfig& oConfig, bool bQuick);
    void ShowStep(double nStep, const QByteArray& szMessage, double nFraction = 0.0);

    // Backups (ImageWrite.cpp). With KeepBackups, a write-all and an image write first keep
    // what the reader holds as a backup file named in the log, and write nothing when none
    // could be kept. BackupFolder empty: the user's backup folder.
    bool KeepBackups = false;
    QString BackupFolder;
    QString LastBackup; // the backup kept last, empty before the first
    // Reads what the reader holds and keeps it, for a change that does not go through the
    // write-all (the self-test).
    bool TakeBackup();
    // Writes a whole 512-byte image back, register by register where the reader differs,
    // then reads it back as a write-all does.
    bool SetEEPROMImage(const QByteArray& image);

    // Module state.
    bool QuickMode = false;
    bool ImageValid = false;
    bool NoProgress = false;
    QByteArray EEPROMImage = QByteArray(RegisterMap::kEepromSize, '\0');

private:
    bool fromImage() const { return QuickMode && ImageValid; }
    bool readCode(qint32 lAddr, qint32& lValue);
    bool writeCode(qint32 lAddr, qint32 lValue, const char* szSetting);
    bool readTruthA(qint32 lAddr, bool& bValue);
    bool readTruthB(qint32 lAddr, bool& bValue);
    bool writeTruth(qint32 lAddr, bool bValue);
    void refuse(const QByteArray& szSetting, const QByteArray& szValue, const QByteArray& szWhy);
    // Progress to the sink: step nStep of m_progressTotal, placed in the share of the whole
    // bar that the running sequence covers.
    void reportProgress(double nStep);
    // Progress of a dump into image drawn from step fromStep over stepSpan steps.
    bool dumpWithProgress(QByteArray& image, double fromStep, double stepSpan);
    // Up to `attempts` dumps until one gives two agreeing images; on a noisy line the images of
    // all of them are pooled and each byte is taken where two of them agree.
    bool dumpAgreed(QByteArray& image, int attempts, double fromStep, double stepSpan);
    // Register reads that count only when two reads agree.
    bool confirmedRead(qint32 lAddr, quint8& bValue);
    // Register writes, remembered for the read-back that ends a write-all.
    bool writeRegister(qint32 lAddr, quint8 bValue);
    bool writeRegisters(qint32 lAddr, const QByteArray& bValue, bool bTerminalChar);
    // Reads back what a write-all left (ReadBack.cpp): one dump (asked again when spoiled on the
    // line) compared with baseline (when it is a whole image) changed by the writes, else with
    // the written registers alone; register reads (each asked again when it fails) when no dump
    // can be had. Logs every register that differs ("the reader did not store it") or that
    // could not be read ("line trouble, try again").
    bool readBack(const QByteArray& baseline, double nStep);
    // Reads what the reader holds into current (and the image, when a dump succeeds), within
    // the first share of the progress bar; with KeepBackups, keeps it. False when a backup was
    // asked for and could not be kept, or the link went.
    bool readBeforeChange(ReaderConfig& current, bool& readOk);
    bool keepBackup(const ReaderConfig& current, bool readOk);

    MessageSink* m_window = nullptr;
    std::map<qint32, quint8> m_written; // address -> value, during a write-all
    double m_progressTotal = 0.0;
    double m_progressBase = 0.0;
    double m_progressSpan = 1.0;
    // Null once the link is destroyed. A link routine that fails may have lost the link
    // together with whatever holds this module: the sequences then return at once,
    // touching nothing, looking only at their own copy of this pointer.
    QPointer<ucCOMM> m_comm;
};
