// Images of the EEPROM taken from several dumps on a noisy line, and the one image they vouch
// for. A long image rarely crosses a noisy line twice unspoiled, but a flipped bit spoils one
// byte of one image: each byte is believed where the images agree on it, by a majority of at
// least three where any of them tells otherwise.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace DumpVote {

// Printable text ending in CR LF within the first few bytes: what a card line looks like. Such
// an image may be shifted by a line the reader typed before it.
bool StartsLikeReaderLine(const QByteArray& image);

// The image every byte of which `images` vote for. Only images of `size` bytes that do not
// start like a reader line take part, at least two. A byte is taken where they all agree, or
// where at least three agree and are more than half of them. Nothing when a byte has no such
// value.
std::optional<QByteArray> Compose(const std::vector<QByteArray>& images, qsizetype size);

} // namespace DumpVote
