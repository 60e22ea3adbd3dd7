/*
 * Tests whether a whole text fits a pattern with wildcards, byte by byte and case-sensitively.
 * compile turns the pattern into tokens, and Like runs them in order over a set of reachable text
 * positions. Each token maps the old set to a new one, so nothing is backtracked, however many
 * stars the pattern has. Token::matches judges single characters; Like handles the two kinds that
 * don't consume exactly one.
 */
#include "base/Wildcard.h"

#include <cctype>
#include <vector>

namespace Wildcard {

namespace {
enum class Kind { Literal, Any, One, Digit, Set, Empty };

struct Token {
    Kind kind = Kind::Literal;
    char literal = 0;
    bool negated = false;
    // Inclusive bounds; a single character is stored as a range from itself to itself.
    std::vector<std::pair<unsigned char, unsigned char>> ranges;

    bool matches(unsigned char c) const {
        switch (kind) {
        case Kind::Literal:
            return c == static_cast<unsigned char>(literal);
        case Kind::One:
            return true;
        case Kind::Digit:
            return std::isdigit(c) != 0;
        case Kind::Set: {
            bool in = false;
            for (const auto& [lo, hi] : ranges)
                in = in || (c >= lo && c <= hi);
            return in != negated;
        }
        default:
            return false;
        }
    }
};

std::vector<Token> compile(const QByteArray& pattern) {
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        Token t;
        if (c == '*') {
            t.kind = Kind::Any;
        } else if (c == '?') {
            t.kind = Kind::One;
        } else if (c == '#') {
            // A '[' with no ']' after it falls through and stands for itself.
            t.kind = Kind::Digit;
        } else if (c == '[' && pattern.indexOf(']', i + 1) > i) {
            const qsizetype close = pattern.indexOf(']', i + 1);
            QByteArray list = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (list.isEmpty()) {
                t.kind = Kind::Empty;
                tokens.push_back(t);
                continue;
            }
            t.kind = Kind::Set;
            // "[!]" leaves a negated set without ranges, which matches any one character.
            if (list.startsWith('!')) {
                t.negated = true;
                list.remove(0, 1);
            }
            for (qsizetype j = 0; j < list.size(); ++j) {
                const auto lo = static_cast<unsigned char>(list[j]);
                // A '-' makes a range only between two characters; first or last in the list it is
                // literal. A range with its bounds reversed matches nothing.
                if (j + 2 < list.size() && list[j + 1] == '-') {
                    const auto hi = static_cast<unsigned char>(list[j + 2]);
                    t.ranges.emplace_back(lo, hi);
                    j += 2;
                } else {
                    t.ranges.emplace_back(lo, lo);
                }
            }
        } else {
            t.literal = c;
        }
        tokens.push_back(t);
    }
    return tokens;
}
} // namespace

bool Like(const QByteArray& text, const QByteArray& pattern) {
    const auto tokens = compile(pattern);
    const auto n = static_cast<size_t>(text.size());
    // reach[j]: the first j characters of text can be matched by the tokens so far.
    std::vector<char> reach(n + 1, 0);
    reach[0] = 1;
    for (const auto& token : tokens) {
        std::vector<char> next(n + 1, 0);
        for (size_t j = 0; j <= n; ++j) {
            if (!reach[j])
                continue;
            if (token.kind == Kind::Any) {
                // The first reachable j already opens every later position, so larger ones add
                // nothing.
                for (size_t k = j; k <= n; ++k)
                    next[k] = 1;
                break;
            }
            if (token.kind == Kind::Empty) {
                // "[]" consumes no character, so the position carries over.
                next[j] = 1;
                continue;
            }
            if (j < n && token.matches(static_cast<unsigned char>(text[static_cast<qsizetype>(j)])))
                next[j + 1] = 1;
        }
        reach.swap(next);
    }
    // The text must be used up: "ab" against "a*" goes from {0} to {1} to {1, 2}, and 2 is its
    // length.
    return reach[n] != 0;
}

} // namespace Wildcard
