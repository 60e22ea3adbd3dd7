// The reader's identity answers, as the read-all and the command line both read them.
#include "config/model/IdentityAnswers.h"

#include <gtest/gtest.h>

namespace {

TEST(IdentityAnswers, ProductNeedsTwoFields) {
    EXPECT_EQ(IdentityAnswers::ProductName("TKL-482,00"), QByteArray("TKL-482"));
    EXPECT_EQ(IdentityAnswers::ProductName("TKL-482,00,extra"), QByteArray("TKL-482"));
    EXPECT_EQ(IdentityAnswers::ProductName(",00"), QByteArray());
    for (const char* none : {"", "TKL-482"})
        EXPECT_FALSE(IdentityAnswers::ProductName(none).has_value()) << none;
}

TEST(IdentityAnswers, VersionNeedsExactlyTwoFields) {
    const auto v = IdentityAnswers::ParseVersion("ROM-T1253,V1.01R5");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->ROMSN, "ROM-T1253");
    EXPECT_EQ(v->ROMVersion, "V1.01R5");
    for (const char* none : {"", "ROM-T1253", "ROM-T1253,V1.01R5,x"})
        EXPECT_FALSE(IdentityAnswers::ParseVersion(none).has_value()) << none;
}

} // namespace
