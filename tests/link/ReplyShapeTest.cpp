// Each command's answer has a shape of its own: an answer meant for another command does not
// pass for this one's.
#include "link/ReplyShape.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyShapeTest, AnAnswerFitsOnlyTheCommandItAnswers) {
    struct Case {
        const char* command;
        const char* reply;
        bool fits;
    };
    const Case cases[] = {
        {"V", "A,ROM-T1253,V1.01R5", true},
        {"V", "AROM-T1253,V1.01R5", true},
        {"V", "A,TKL-482", false},           // a polling answer of one field
        {"V", "A,ROM,T1253,V1.01R5", false}, // three fields
        {"V", "A,,V1.01R5", false},          // no serial number
        {"V", "A07A8", false},               // a register value
        {"D", "A,TKL-482,00", true},
        {"D", "A,ABC-100", true},            // another device's answer is still an answer
        {"D", "A,ROM-T1253,V1.01R5", false}, // a version answer
        {"D", "A", false},
        {"D", "N01", true},
        {"BD1", "A07A8", true},
        {"BD1", "N0384", true},
        {"BD1", "A,TKL-482,00", false},
        {"CD1,064A", "A", true},
        {"CD1,064A", "A07A8", false},
        {"J", "A01,0A1B2C3D", true},
        {"J", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyShape::Fits(c.command, c.reply), c.fits) << c.command << " " << c.reply;
}

} // namespace
