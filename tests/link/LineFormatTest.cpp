// Settings strings: the serial control's own form and the fields a holder may give.
#include "link/LineFormat.h"

#include <gtest/gtest.h>

namespace {
// The state holds a code, not the number of stop bits: 1 is code 0, 1.5 is code 1 and 2 is code 2.
TEST(LineFormatTest, StopBitFieldsMapToTheirCodes) {
    struct Case {
        const char* text;
        bool taken;
        int stopCode;
    };
    const Case cases[] = {
        {"1", true, 0},    {"1.5", true, 1},          {"2", true, 2},
        {"3", false, 2},   {"9600,n,8,1.5", true, 1}, {"2,1", true, 0}, // a later field wins
        {"0.5", false, 2},
    };
    for (const auto& c : cases) {
        CommState state;
        // Starting from 2 shows that a refused field such as 3 leaves the state alone. For the
        // text "2" only the return value proves anything.
        state.StopBits = 2;
        EXPECT_EQ(LineFormat::applySettingsFields(c.text, state), c.taken) << c.text;
        EXPECT_EQ(state.StopBits, c.stopCode) << c.text;
    }
}

TEST(LineFormatTest, TheControlsOwnStringTakesTheThreeStopBitForms) {
    struct Case {
        const char* text;
        bool ok;
        int stopCode;
    };
    const Case cases[] = {{"9600,n,8,1", true, 0},
                          {"9600,n,8,1.5", true, 1},
                          {"9600,n,8,2", true, 2},
                          {"9600,n,8,3", false, -1},
                          {"9600,n,8,", false, -1}};
    for (const auto& c : cases) {
        CommState state;
        // No valid form has the code -1, so finding it afterwards means a refused string wrote
        // nothing here.
        state.StopBits = -1;
        EXPECT_EQ(LineFormat::parseControlSettings(c.text, state), c.ok) << c.text;
        EXPECT_EQ(state.StopBits, c.stopCode) << c.text;
        // An accepted string must also come back character for character when it is rebuilt from
        // the parsed state.
        if (c.ok) {
            EXPECT_EQ(LineFormat::controlSettingsText(state), c.text);
        }
    }
}
} // namespace
