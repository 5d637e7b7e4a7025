#pragma once

#include <QImage>

namespace tevuna {

// The weights of the blend for mixing number a: content (2 - a/5)/2, background (a/5)/2,
// each rounded to single precision as they always were. For a = 4: 60 % content, 40 %
// background, rounded down: floor((6C + 4B) / 10).
int blendChannel(int content, int background, int a);

// Mixes the content picture placed at (x, y) with the pixels of the background it covers:
// the mixed block alone (32-bit RGB), clipped to the background, and where its top-left corner
// goes on it; a null image when the card misses the background entirely. Whatever part of
// the content lies outside the background is left out, so nothing is ever read or written
// outside either picture.
QImage blendBlock(const QImage &content, const QImage &background, int y, int x, int a, QPoint *at);

// The same block drawn onto the target (the background's copy, of its size), which is held as
// 32-bit RGB afterwards.
void Blend(const QImage &content, const QImage &background, QImage &target, int y, int x, int a);

} // namespace tevuna
