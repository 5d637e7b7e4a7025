#pragma once

// How far apart two colours are for reading: the relative luminance of a colour and the
// contrast ratio of two, as WCAG 2.1 defines them, and the ratio text must reach to be
// legible to readers with low vision.
#include <QColor>

namespace tevuna::contrast {

// 0 for black to 1 for white, from the sRGB channels (alpha is ignored).
double relativeLuminance(const QColor &color);
// 1:1 for equal colours up to 21:1 for black on white, whichever of the two is lighter.
double contrastRatio(const QColor &a, const QColor &b);

// Large text reads at a lower contrast: 18 points or more, or 14 points or more in bold,
// counted in CSS points (a pixel is 3/4 of a point whatever the screen).
bool isLargeText(double pixelSize, bool bold);
// The least contrast text of this size needs (AA): 3:1 for large text, else 4.5:1.
double minimumTextRatio(bool largeText);

} // namespace tevuna::contrast
