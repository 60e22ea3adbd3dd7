/*
 * Runs Wildcard::Like over a table of texts and patterns, one test per row, and compares each
 * result with the row's expected one.
 */
#include "base/Wildcard.h"

#include <gtest/gtest.h>

namespace {
// Text comes before pattern, as in the Like call; both are strings, so a row with the two swapped
// still compiles.
struct Case {
    const char* text;
    const char* pattern;
    bool match;
};

class WildcardTest : public ::testing::TestWithParam<Case> {};

TEST_P(WildcardTest, MatchesTheWholeTextAgainstTheWholePattern) {
    const auto& c = GetParam();
    EXPECT_EQ(Wildcard::Like(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

// For "abcabd" against "*abd" the star must try again after "ab" fails at "c". An empty "[]" takes
// up no character, an unclosed "[" stands for itself, and "[A-]" includes the hyphen.
INSTANTIATE_TEST_SUITE_P(
    Table, WildcardTest,
    ::testing::Values(Case{"TKL-482 V1", "TKL*482*", true}, Case{"TKL 84", "TKL*482*", false},
                      Case{"XTKL482", "TKL*482*", false}, Case{"TKL482", "TKL*482*", true},
                      Case{"", "*", true}, Case{"", "", true}, Case{"A", "", false},
                      Case{"ABC", "A?C", true}, Case{"AC", "A?C", false}, Case{"A7C", "A#C", true},
                      Case{"AXC", "A#C", false}, Case{"B", "[ABC]", true},
                      Case{"D", "[ABC]", false}, Case{"Q", "[A-Z]", true},
                      Case{"q", "[A-Z]", false}, Case{"Q", "[!A-Z]", false},
                      Case{"7", "[!A-Z]", true}, Case{"-", "[A-]", true}, Case{"AB", "A[]B", true},
                      Case{"A[B", "A[B", true}, Case{"*", "[*]", true}, Case{"x", "[*]", false},
                      Case{"aXbXc", "a*b*c", true}, Case{"abcabd", "*abd", true},
                      Case{"482", "482", true}, Case{"TKL-482", "482", false}));
} // namespace
