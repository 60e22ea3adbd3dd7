// Images pooled from spoiled dumps: a byte is taken only where two images agree on it.
#include "link/DumpVote.h"

#include <gtest/gtest.h>

namespace {

// The first 200 bytes step by 7 modulo 256 without repeating, so a copy moved by one byte
// disagrees in nearly all of them, while most of the 0xFF tail still matches.
QByteArray image() {
    QByteArray b(512, '\xFF');
    for (int i = 0; i < 200; ++i)
        b[i] = static_cast<char>(i * 7 + 1);
    return b;
}

// The XOR changes the byte whatever it held, and one position flipped in two copies gets the same
// wrong value in both.
QByteArray flipped(QByteArray b, std::initializer_list<int> at) {
    for (const int i : at)
        b[i] = static_cast<char>(b[i] ^ 0x10);
    return b;
}

// The length stays the same because as many bytes fall off the end as come in front, so size alone
// does not give a shifted image away.
QByteArray shifted(const QByteArray& b, const QByteArray& before) {
    return (before + b).left(b.size());
}

TEST(DumpVoteTest, EachByteNeedsTwoAgreeingImages) {
    const QByteArray whole = image();
    const QByteArray line("1234567890\r\n");
    struct Case {
        const char* what;
        std::vector<QByteArray> images;
        bool composed;
    };
    // Byte 5 in the fourth case has two votes against two, so neither value wins. The 300-byte
    // image would settle bytes 7 and 8 if it counted, so the missing result shows that it does
    // not.
    const std::vector<Case> cases = {
        {"three images, each spoiled elsewhere",
         {flipped(whole, {3, 400}), flipped(whole, {90}), flipped(whole, {33, 511})},
         true},
        {"two images differing in two bytes: those bytes are unknown",
         {flipped(whole, {10}), flipped(whole, {20})},
         false},
        {"one image alone", {whole}, false},
        {"four images, a byte spoiled alike in two but told otherwise by two more",
         {flipped(whole, {5}), flipped(whole, {5}), whole, whole},
         false},
        {"an image cut short takes no part",
         {whole.left(300), flipped(whole, {7}), flipped(whole, {8})},
         false},
        {"images shifted by a line typed before them take no part",
         {shifted(whole, line), shifted(whole, line), flipped(whole, {9})},
         false},
        {"images shifted by one byte and by two do not vouch for each other",
         {shifted(whole, "\x01"), shifted(whole, QByteArray("\x01\x02", 2)), flipped(whole, {9})},
         false},
        {"a shifted image beside whole ones changes nothing",
         {shifted(whole, "\x01"), flipped(whole, {9}), flipped(whole, {100}),
          flipped(whole, {150})},
         true},
    };
    for (const auto& c : cases) {
        const auto got = DumpVote::Compose(c.images, whole.size());
        EXPECT_EQ(got.has_value(), c.composed) << c.what;
        // The check above does not stop the test, so an empty result must not be dereferenced
        // here.
        if (got) {
            EXPECT_EQ(*got, whole) << c.what;
        }
    }
}

TEST(DumpVoteTest, AnImageThatLooksLikeACardLineIsLeftOut) {
    EXPECT_TRUE(DumpVote::StartsLikeReaderLine(QByteArray("EM 0A1B2C3D\r\n") + QByteArray(20, 0)));
    EXPECT_FALSE(DumpVote::StartsLikeReaderLine(QByteArray("\r\nABC")));
    EXPECT_FALSE(DumpVote::StartsLikeReaderLine(image()));
}

} // namespace
