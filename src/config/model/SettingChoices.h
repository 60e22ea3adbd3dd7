#pragma once

// The choices of the reader's coded settings, each with the reader's code for it: the window's
// lists show them, tkl482ctl names a code's meaning with them.
namespace SettingChoices {

struct Choice {
    const char* text;
    int itemData; // the reader's code
};

inline constexpr Choice kLanguages[] = {{"Japan", 0},       {"France", 1},  {"Germany", 2},
                                        {"English(UK)", 3}, {"Spanish", 4}, {"USA", 255}};
// Each delimiter carries the reader's code for it, so LF and TAB are not taken for CR.
inline constexpr Choice kDelimiters[] = {{"CR+LF", 255}, {"CR", 0}, {"LF", 1}, {"TAB", 2}};
// Known only to newer firmware.
inline constexpr Choice kNoneDelimiter = {"None", 3};
inline constexpr Choice kNumericSystems[] = {{"Hex", 255}, {"Dec", 0}};
inline constexpr Choice kSequences[] = {{"MSB First(Default)", 255}, {"LSB First", 0}};

} // namespace SettingChoices
