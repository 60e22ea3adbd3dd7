#pragma once

#include <QRgb>
#include <algorithm>
#include <cmath>

// Colours that stay readable on whatever background a palette gives: relative luminance and
// contrast as the web's accessibility guidelines define them.
namespace ReadableColour {

// 0 (black) to 1 (white).
inline double Luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

// 1 (the same) to 21 (black on white).
inline double ContrastRatio(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Large enough for text that must be told apart from its neighbours.
inline constexpr double kReadable = 3.0;

// The palette's own colour where it reads on base; else a blue that does: a light one on a
// dark background, a dark one on a light background.
inline QRgb TagColourOn(QRgb preferred, QRgb base) {
    if (ContrastRatio(preferred, base) >= kReadable)
        return preferred;
    const QRgb light = qRgb(0x80, 0xB0, 0xFF);
    const QRgb dark = qRgb(0x00, 0x00, 0xA0);
    return ContrastRatio(light, base) >= ContrastRatio(dark, base) ? light : dark;
}

} // namespace ReadableColour
