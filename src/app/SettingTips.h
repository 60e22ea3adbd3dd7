#pragma once

// What each setting of the window does and which values it takes, shown as its tooltip.
// Keyed by the control's object name; the ten filter pickers share one text.
namespace SettingTips {

// Both pointers refer to string literals, which live as long as the program, so a row owns nothing
// and can be copied freely.
struct Tip {
    const char* objectName;
    const char* text;
};

// The limits quoted here are plain words, not built from the constants the code uses: a change to
// the table size or to a card type's serial length has to be made in the text as well.
// Neighbouring literals are joined with nothing between them, so a piece that breaks between words
// needs its own blank at the end, as in "a new " followed by "speed".
inline constexpr Tip kTips[] = {
    {"cboBaudRate", "Serial speed of the reader (2400 to 19200 bit/s). The reader takes a new "
                    "speed at its next power-up."},
    {"cboLanguage", "Keyboard layout the reader types for."},
    {"chkUseRightKeypad", "Type digits with the numeric keypad on the right of the keyboard."},
    {"chkWithoutLeadingZeros",
     "Type the card ID without its leading zeros (firmware V1.01R4 and later)."},
    {"txtPrefix", "Keys typed before the card ID: at most 16 bytes. Control characters come "
                  "from the list beside the box."},
    {"txtPostfix", "Keys typed after the card ID: at most 16 bytes. Control characters come "
                   "from the list beside the box."},
    {"txtOnRemove", "Keys typed when the card is taken away: at most 16 bytes. Control "
                    "characters come from the list beside the box."},
    {"cboPrefix", "Inserts a control character into the prefix at its caret."},
    {"cboPostfix", "Inserts a control character into the postfix at its caret."},
    {"cboOnRemove", "Inserts a control character into the on-remove keys at its caret."},
    {"cboDelimiter", "What the reader types between the parts of its output. \"None\" is "
                     "offered by newer firmware."},
    {"cboCardNumericSys", "Card ID in hexadecimal or decimal digits."},
    {"cboCardIDSequence", "Byte order of Mifare card IDs."},
    {"cboEMCardIDSequence", "Byte order of 125 kHz EM card IDs."},
    {"chkCardType", "Type the card type before the card ID."},
    {"chkOutputByTable",
     "For a card in the string table, type the entry's output text instead of its ID."},
    {"lstTable", "The string table: at most 16 entries. A ticked entry is enabled; click an "
                 "entry to edit it below."},
    {"txtOutputID", "Card serial number in hex digits: 8 for Mifare 1K and 4K, 14 for "
                    "UltraLight and DESFire, 10 for EM125K."},
    {"cboCardType", "Card type of the entry; it sets the length of the serial number."},
    {"txtOutputString", "Text the reader types for this card: at most 16 bytes."},
    {"chkEnabled", "The entry is enabled on the reader."},
    {"chkAutoRead", "Take the type and serial number of each card the reader reports into "
                    "the entry fields."},
    {"chkQuickMode", "Read and write the whole EEPROM in one exchange."},
};

// No row could hold this: a Tip names a single control, while this text serves several.
inline constexpr char kFilterTip[] =
    "Card ID filter: drag the markers to choose the first digit and the number of digits the "
    "reader types, within the card ID's length.";

// What each command does, as its accessible description.
inline constexpr Tip kCommandDescriptions[] = {
    {"cmdAutoScan", "Finds the reader on every serial port and speed."},
    {"cmdOpen", "Shows the settings of a settings file."},
    {"cmdSave", "Saves the settings shown into a settings file."},
    {"cmdInitialize", "Writes the factory settings to the reader, after asking; what the reader "
                      "held is kept as a backup first."},
    {"cmdShowTKL482", "Reads the reader's settings and shows them."},
    {"cmdApply", "Writes the settings shown to the reader; what it held is kept as a backup "
                 "first."},
    {"cmdUndoWrite", "Writes back what the reader held before the last Write, Default or "
                     "EEPROM test of this session; again, the change before that."},
    {"cmdBackups", "Lists the backups kept, to write an older one back."},
    {"cmdTest", "Tests the reader's EEPROM, after asking: leaves the reader erased."},
    {"cmdExit", "Closes the program."},
};

} // namespace SettingTips
