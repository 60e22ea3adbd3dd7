#pragma once

#include "config/reader/EepromCheck.h"

// Log texts of the card-information read and of the EEPROM self-test, shared with their tests.
namespace CardTestTexts {

inline constexpr char kCantGetCardInfo[] = "Can't Get Card Info!";
inline constexpr char kEmpty[] = "Empty";
inline constexpr char kErrorType[] = "Error Type";
// An answer whose card number is not 1 to 14 hex digits (cut or garbled on the line).
inline constexpr char kErrorCardNumber[] = "Error Card Number";

inline constexpr char kTestCaption[] = "&Test EEPROM";
inline constexpr char kCancelCaption[] = "&Cancel";
// The self-test's own lines come from its protocol.
using EepromCheckTexts::kCancel;
using EepromCheckTexts::kCheckEepromNg;
using EepromCheckTexts::kCheckEepromOk;
using EepromCheckTexts::kReadEepromNg;
using EepromCheckTexts::kReadEepromOk;
using EepromCheckTexts::kTestBegin;
using EepromCheckTexts::kTestNg;
using EepromCheckTexts::kTestOk;

} // namespace CardTestTexts
