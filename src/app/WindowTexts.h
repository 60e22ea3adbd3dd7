#pragma once

#include "FactoryDefaults.h"

// The window's own texts: captions, list entries and log messages, in one place so that the
// window and its tests share them.
namespace WindowTexts {

struct ListEntry {
    const char* text;
    int itemData;
};

inline constexpr ListEntry kBaudRates[] = {
    {"2400", 4}, {"4800", 5}, {"9600", 6}, {"14400", 7}, {"19200", 8}};
inline constexpr ListEntry kLanguages[] = {{"Japan", 0},       {"France", 1},  {"Germany", 2},
                                           {"English(UK)", 3}, {"Spanish", 4}, {"USA", 255}};
// Each delimiter carries the reader's code for it, so LF and TAB are not taken for CR.
inline constexpr ListEntry kDelimiters[] = {{"CR+LF", 255}, {"CR", 0}, {"LF", 1}, {"TAB", 2}};
inline constexpr ListEntry kNoneDelimiter = {"None", 3};
inline constexpr ListEntry kNumericSystems[] = {{"Hex", 255}, {"Dec", 0}};
inline constexpr ListEntry kSequences[] = {{"MSB First(Default)", 255}, {"LSB First", 0}};
inline constexpr ListEntry kCardTypes[] = {
    {"Mifare 1K", 1}, {"Mifare 4K", 2}, {"UltraLight", 3}, {"DESFire", 4}, {"EM125K", 5}};

// Digit positions of each filter, Hex page then Dec page.
inline constexpr const char* kFilterDigits[] = {
    "12345678",   "12345678",   "123456789ABCDE",     "123456789ABCDE",     "123456789A",
    "1234567890", "1234567890", "123456789012345678", "123456789012345678", "12345678901234"};
inline constexpr const char* kFilterRows[] = {"Mifare 1K", "Mifare 4K", "Ultralight", "DESFire",
                                              "125KHz EM"};

inline constexpr char kReadBegin[] = "Begin Get TKL482 Information...";
inline constexpr char kReadOk[] = "Get TKL482 Information OK";
inline constexpr char kReadNg[] = "Get TKL482 Information NG";
inline constexpr char kWriteOk[] = "Write OK";
inline constexpr char kWriteNg[] = "Write NG";
inline constexpr char kDefaultOpenOk[] = "Open TKL482 Default Info From File OK!";
inline constexpr char kDefaultOpenNg[] = "Open TKL482 Default Info From File NG!";
inline constexpr char kDefaultWriteOk[] = "Write Default Info OK";
inline constexpr char kDefaultWriteNg[] = "Write Default Info NG";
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

// S/N length in hex digits of each card type, by list index of the card-type list.
inline constexpr int kCardSNLengths[] = {8, 8, 14, 14, 10};
inline constexpr int kTableLimit = 16;

inline constexpr char kLanguageNotFound[] = "Language not found!";
inline constexpr char kBaudRateNotFound[] = "BaudRate not found!";
inline constexpr char kDelimiterNotFound[] = "Delimiter not found!";
inline constexpr char kNumericSystemNotFound[] = "Card Numeric System not found!";
inline constexpr char kSequenceNotFound[] = "Card Numeric Sequence not found!";

} // namespace WindowTexts
