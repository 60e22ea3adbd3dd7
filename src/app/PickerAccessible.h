#pragma once

// The digit-range pickers of the filter pages as a screen reader sees them: a control named
// by its page and row whose value is the range it selects ("digits 2 to 5 of 8"), and whose
// numeric value is the first digit within 1 and the number of digits.
namespace PickerAccessible {
// Installed once; the pickers made afterwards and before are served alike.
void install();
} // namespace PickerAccessible
