// DumpVote: one image from several spoiled ones, byte by byte, two agreeing.
#include "link/DumpVote.h"

#include "link/VexaFrame.h"

namespace {
// Two images that differ in more bytes than this are not the same image with bits flipped.
constexpr qsizetype kMostDifferingBytes = 16;

qsizetype differingBytes(const QByteArray& a, const QByteArray& b) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}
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
    QByteArray result(size, '\0');
    std::vector<bool> known(static_cast<size_t>(size), false);
    for (size_t a = 0; a < usable.size(); ++a) {
        for (size_t b = a + 1; b < usable.size(); ++b) {
            const QByteArray& x = *usable[a];
            const QByteArray& y = *usable[b];
            if (differingBytes(x, y) > kMostDifferingBytes)
                continue;
            for (qsizetype i = 0; i < size; ++i) {
                if (x[i] != y[i])
                    continue;
                const auto at = static_cast<size_t>(i);
                if (known[at] && result[i] != x[i])
                    return std::nullopt; // two pairs, two values: nothing is sure
                result[i] = x[i];
                known[at] = true;
            }
        }
    }
    for (const bool k : known) {
        if (!k)
            return std::nullopt;
    }
    return result;
}

} // namespace DumpVote
