// DumpVote: one image from several spoiled ones, byte by byte, by majority.
#include "link/DumpVote.h"

#include "link/VexaFrame.h"

#include <array>

namespace {
// Images told otherwise by one of them: this many must agree, and be most of them.
constexpr int kFewestWhenTold = 3;
} // namespace

namespace DumpVote {

bool StartsLikeReaderLine(const QByteArray& image) {
    constexpr int kLongestLine = 32;
    for (int i = 0; i < image.size() - 1 && i <= kLongestLine; ++i) {
        const auto b = static_cast<quint8>(image[i]);
        if (b == VexaFrame::CR)
            return i > 0 && static_cast<quint8>(image[i + 1]) == VexaFrame::LF;
        if (b < 0x20 || b > 0x7E)
            return false;
    }
    return false;
}

std::optional<QByteArray> Compose(const std::vector<QByteArray>& images, qsizetype size) {
    std::vector<const QByteArray*> usable;
    for (const auto& image : images) {
        if (image.size() == size && size > 0 && !StartsLikeReaderLine(image))
            usable.push_back(&image);
    }
    const auto n = static_cast<int>(usable.size());
    if (n < 2)
        return std::nullopt;
    QByteArray result(size, '\0');
    std::array<int, 256> votes{};
    for (qsizetype i = 0; i < size; ++i) {
        votes.fill(0);
        int best = 0;
        quint8 value = 0;
        for (const QByteArray* image : usable) {
            const auto b = static_cast<quint8>((*image)[i]);
            if (++votes[b] > best) {
                best = votes[b];
                value = b;
            }
        }
        // All alike, or a majority of at least three against the rest.
        const bool taken = best == n || (best >= kFewestWhenTold && 2 * best > n);
        if (!taken)
            return std::nullopt;
        result[i] = static_cast<char>(value);
    }
    return result;
}

} // namespace DumpVote
