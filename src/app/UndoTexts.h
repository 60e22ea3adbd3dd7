/*
 * Holds the fixed wording for undoing a change and for asking about a backup from elsewhere.
 * Several texts are fragments to be joined with a name or a reason, so their outer blanks count.
 * The " NG" in the failure texts is what WindowRules::MessageColour looks for to pick red; the two
 * lines without such a mark come out in the plain text colour.
 */
#pragma once

// The lines of Undo Write and of the list of backups.
namespace UndoTexts {
inline constexpr char kNothingToUndo[] =
    "Undo Write - nothing more to undo: every change of this session is taken back";
inline constexpr char kRestoring[] = "Undo Write - writing back the backup ";
inline constexpr char kNotWhole[] = "Undo Write NG - the backup ";
inline constexpr char kNotWholeEnd[] = " is not whole: ";
inline constexpr char kChangedOnDisk[] =
    " changed since it was taken (it no longer holds what the reader held)";
inline constexpr char kNotThatReader[] = "Undo Write NG - ";
inline constexpr char kNotThatReaderEnd[] = " does not hold what the ";
inline constexpr char kOtherReaderLater[] =
    "Undo Write NG - later changes of this session were made to another reader; take those "
    "back first";
inline constexpr char kNoSerial[] =
    "Undo Write NG - the backup names no firmware serial number, or the reader's is not known";
inline constexpr char kListCommand[] = "Backups";
// The numbered places are filled in this order: the backup's reader, two values for when it was
// taken, the command, the port.
inline constexpr char kAskForeign[] =
    "The backup of %1 taken %2 on %3 before a %4 was not made by a change of this window, so "
    "it cannot be told by its image whether the reader on %5 is the one it was taken of "
    "(readers of one firmware share its serial number).";
inline constexpr char kAskForeignDetails[] =
    "Every byte of the reader's EEPROM is replaced by the backup's; what it holds now is kept "
    "as a backup first.";
} // namespace UndoTexts
