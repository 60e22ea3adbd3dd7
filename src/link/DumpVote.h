// Images of the EEPROM taken from several dumps on a noisy line, and the one image they vouch
// for. A long image rarely crosses a noisy line twice unspoiled, but a flipped bit spoils one
// byte of one image: each byte is believed once two images agree on it.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace DumpVote {

// Printable text ending in CR LF within the first few bytes: what a card line looks like. Such
// an image may be shifted by a line the reader typed before it.
bool StartsLikeReaderLine(const QByteArray& image);

// The image every byte of which two of `images` agree on. Only images of `size` bytes that do
// not start like a reader line take part, and two images vouch for each other only when they
// differ in a few bytes (a shifted image differs from a whole one almost everywhere). Nothing
// when a byte has no two agreeing images, or when two such pairs tell different values.
std::optional<QByteArray> Compose(const std::vector<QByteArray>& images, qsizetype size);

} // namespace DumpVote
