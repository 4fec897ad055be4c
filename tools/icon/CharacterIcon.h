#pragma once
// The desktop icon: the character facing the viewer, cut from the sprite sheet.

#include <QImage>

namespace icon {

// The first walk frame facing down (the sheet's third row of cells, leftmost cell), enlarged
// `scale` times by repeating each pixel so the edges stay sharp. Pure white, the sheet's
// background, becomes fully transparent; every other pixel is opaque with its colour.
// Returns an ARGB32 image of one sprite cell times `scale` pixels square, or a null image when the
// sheet is too small or the scale is not positive.
QImage CharacterIcon(const QImage& sheet, int scale);

}  // namespace icon
