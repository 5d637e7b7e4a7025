/*
 * Computes WCAG relative luminance and contrast ratio from a colour's sRGB channels, and the AA
 * thresholds for text. contrastRatio builds on relativeLuminance, which makes each channel linear
 * first.
 */
#include "base/Contrast.h"

#include <algorithm>
#include <cmath>

namespace tevuna::contrast {

namespace {

// An sRGB channel (0..255) as linear light.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CSS pixels of 18 and 14 points.
constexpr double kLargePixels = 18 * 96 / 72.0;
// 18 points is 24 CSS pixels and 14 points is about 18.67, so a 19-pixel bold font counts as large
// and an 18-pixel bold one does not.
constexpr double kLargeBoldPixels = 14 * 96 / 72.0;

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isLargeText(double pixelSize, bool bold)
{
    return pixelSize >= kLargePixels || (bold && pixelSize >= kLargeBoldPixels);
}

double minimumTextRatio(bool largeText)
{
    return largeText ? 3.0 : 4.5;
}

} // namespace tevuna::contrast
