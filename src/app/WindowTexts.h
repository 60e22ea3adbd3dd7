#pragma once

#include "config/files/FactoryDefaults.h"
#include "config/model/CardTypes.h"
#include "config/model/ReaderConfig.h"
#include "config/model/RegisterMap.h"
#include "config/model/SettingChoices.h"
#include "config/reader/ReaderSession.h"

#include <QByteArray>
#include <QString>

// The window's own texts: captions, list entries and log messages, in one place so that the
// window and its tests share them.
namespace WindowTexts {

using ListEntry = SettingChoices::Choice;

// The speed list's item data: the list code of the session's first speed; each next speed has the
// next code.
inline constexpr int kFirstBaudRateCode = 4;
using SettingChoices::kDelimiters;
using SettingChoices::kLanguages;
using SettingChoices::kNoneDelimiter;
using SettingChoices::kNumericSystems;
using SettingChoices::kSequences;
inline constexpr ListEntry kCardTypes[] = {{CardTypes::kNames[0], 1},
                                           {CardTypes::kNames[1], 2},
                                           {CardTypes::kNames[2], 3},
                                           {CardTypes::kNames[3], 4},
                                           {CardTypes::kNames[4], 5}};

// Digit positions of a filter as its picker shows them, as many as the card type's longest ID
// has: hex digits on the Hex page (filters 0-4), decimal on the Dec page ("1234567890123...").
inline QByteArray FilterDigits(int filter) {
    static constexpr char kHex[] = "123456789ABCDEF0123456789ABCDEF";
    static constexpr char kDec[] = "12345678901234567890123456789";
    const int digits = RegisterMap::kFilterMax[filter];
    return QByteArray(filter < ReaderConfig::kFilterCount / 2 ? kHex : kDec, digits);
}
inline constexpr const char* kFilterRows[] = {"Mifare 1K", "Mifare 4K", "Ultralight", "DESFire",
                                              "125KHz EM"};

// Read, Write and Default log what tkl482ctl logs.
inline constexpr const char* kReadBegin = ReaderSession::kReadBegin;
inline constexpr const char* kReadOk = ReaderSession::kReadOk;
inline constexpr const char* kReadNg = ReaderSession::kReadNg;
inline constexpr const char* kWriteOk = ReaderSession::kWriteOk;
inline constexpr const char* kWriteNg = ReaderSession::kWriteNg;
inline constexpr const char* kDefaultOpenOk = ReaderSession::kDefaultOpenOk;
inline constexpr const char* kDefaultOpenNg = ReaderSession::kDefaultOpenNg;
inline constexpr const char* kDefaultWriteOk = ReaderSession::kDefaultWriteOk;
inline constexpr const char* kDefaultWriteNg = ReaderSession::kDefaultWriteNg;
inline constexpr const char* kDefaultFile = FactoryDefaults::kFileName;

inline constexpr char kSaveFileOk[] = "Save TKL482 Info To File OK!";
inline constexpr char kSaveFileNg[] = "Save TKL482 Info To File NG!";
inline constexpr char kSaveNg[] = "Save TKL482 Info NG";
inline constexpr char kOpenFileOk[] = "Open TKL482 Info From File OK!";
inline constexpr char kOpenFileNg[] = "Open TKL482 Info From File NG!";
inline constexpr char kSettingsFilter[] = "Text|*.txt";
// Open also offers every file: settings files come under other names too (Default.ini).
inline constexpr char kOpenFilter[] = "Text|*.txt|All files|*";
inline constexpr char kLastSettingsFile[] = "TKL482.ini";
// Start-up names the per-user file an installed program keeps its last configuration in.
inline constexpr char kLastSettingsKeptIn[] = "Last configuration kept in ";

// The reader operations as the log names them.
inline constexpr char kAutoScanCommand[] = "AutoScan";
inline constexpr char kReadCommand[] = "Read";
inline constexpr char kWriteCommand[] = "Write";
inline constexpr char kDefaultCommand[] = "Default";
inline constexpr char kCardReadCommand[] = "Read Card Info";
inline constexpr char kTestCommand[] = "Test EEPROM";
inline constexpr char kUndoWriteCommand[] = "Undo Write";
// A wait for the reader outside these.
inline constexpr char kReaderCommand[] = "a reader command";
// Entries that are refused while an operation runs, beside those above.
inline constexpr char kOpenEntry[] = "Open";
inline constexpr char kSaveEntry[] = "Save";
inline constexpr char kDropEntry[] = "Open by drop";

// "Open refused - Write is running"
inline QByteArray Refused(const char* entry, const char* operation) {
    return QByteArray(entry) + " refused - " + operation + " is running";
}
// "Read stopped"
inline QByteArray Stopped(const char* operation) {
    return QByteArray(operation) + " stopped";
}
// Read, Write or Default with no reader on the line.
inline QByteArray NoReader(const char* command, bool removed, int port) {
    const QByteArray where = "COM" + QByteArray::number(port);
    return QByteArray(command) + ": " +
           (removed ? "the reader on " + where + " was removed" : QByteArray("no reader")) +
           "; press AutoScan to find the reader";
}
// A close during an operation whose writes must not be cut.
inline QByteArray ClosesAfter(const char* operation) {
    return "The window closes once " + QByteArray(operation) + " has ended";
}
// A close during an operation that can stop at once, or the self-test between two blocks.
inline QByteArray CloseStops(const char* operation) {
    return "Closing stops " + QByteArray(operation) + "; close the window again once it has ended";
}

// A close put off until a Write or Default ended NG: "Write NG - the window stays open; ..."
inline QByteArray StaysOpenAfterNg(const char* operation) {
    return QByteArray(operation) + " NG - the window stays open; close it again to leave";
}
// Ends the line of a close refused because the last configuration could not be kept.
inline constexpr char kNotKeptCloseAgain[] =
    " - the window stays open; close it again to leave without keeping it";
// Confirmation before a command that replaces what the reader holds.
inline constexpr char kConfirmDefault[] =
    "Default replaces every setting of the reader (key sequences, filters, string table) with "
    "the factory settings of %1.";
inline constexpr char kConfirmTest[] =
    "Test EEPROM overwrites the whole EEPROM twice and leaves the reader erased: every setting "
    "and the string table are lost.";
inline constexpr char kConfirmBackup[] =
    "What the reader holds now is kept as a backup in %1 first; Undo Write writes it back.";
inline constexpr char kConfirmQuestion[] = "Go on?";
inline constexpr char kUndoNoBackup[] = "Undo Write NG - cannot read the backup ";
inline constexpr char kUndoOtherReader[] = "Undo Write NG - the backup is of the reader ";

// Where the settings the window shows came from (the status bar).
inline QString SourceFromLastSettings(const QString& file) {
    return QStringLiteral("settings from %1").arg(file);
}
inline QString SourceFromReader(const QString& port, const QString& time) {
    return QStringLiteral("read from %1 at %2").arg(port, time);
}
inline QString SourceFromFile(const QString& file) {
    return QStringLiteral("from file %1").arg(file);
}
inline QString SourceWritten(const QString& port, const QString& time) {
    return QStringLiteral("written to %1 at %2").arg(port, time);
}
inline QString SourceDefault(const QString& file) {
    return QStringLiteral("factory settings from %1").arg(file);
}

inline constexpr char kLanguageNotFound[] = "Language not found!";
inline constexpr char kBaudRateNotFound[] = "BaudRate not found!";
inline constexpr char kDelimiterNotFound[] = "Delimiter not found!";
inline constexpr char kNumericSystemNotFound[] = "Card Numeric System not found!";
inline constexpr char kSequenceNotFound[] = "Card Numeric Sequence not found!";

} // namespace WindowTexts
