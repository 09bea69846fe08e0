#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace VornicEditor
{

// How well two colours read on each other, from 1 (not at all) to 21 (black on white), by the
// relative luminance of the sRGB colours as the usual accessibility guidelines reckon it. Text
// as large as the buttons' needs 3.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](float channel) {
            return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

constexpr double kReadableContrast = 3.0;
// What text of an ordinary size, such as a list's rows, needs.
constexpr double kSmallTextContrast = 4.5;

} // namespace VornicEditor
