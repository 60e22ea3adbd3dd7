#pragma once

// Log texts of the card-information read and of the EEPROM self-test, shared with their tests.
namespace CardTestTexts {

inline constexpr char kCantGetCardInfo[] = "Can't Get Card Info!";
inline constexpr char kEmpty[] = "Empty";
inline constexpr char kErrorType[] = "Error Type";
// An answer whose card number is not 1 to 14 hex digits (cut or garbled on the line).
inline constexpr char kErrorCardNumber[] = "Error Card Number";

inline constexpr char kTestCaption[] = "&Test EEPROM";
inline constexpr char kCancelCaption[] = "&Cancel";
inline constexpr char kTestBegin[] = "Begin Test EEPROM...";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kReadEepromOk[] = "Read EEPROM OK";
inline constexpr char kReadEepromNg[] = "Read EEPROM NG";
inline constexpr char kCheckEepromOk[] = "Check EEPROM OK";
inline constexpr char kCheckEepromNg[] = "Check EEPROM NG";
inline constexpr char kTestOk[] = "Test EEPROM OK";
inline constexpr char kTestNg[] = "Test EEPROM NG";

} // namespace CardTestTexts
