#pragma once
// The program's icon: the character facing the viewer, cut from the sprite sheet. The
// desktop entry's icons and the installed page's icons are all this picture at some scale.

#include <cstdint>
#include <vector>

#include "render/PixelImage.h"

namespace icon {

// A square picture with transparency: 0xAARRGGBB words, top row first.
struct IconImage {
  int size = 0;  // pixels, width and height
  std::vector<std::uint32_t> argb;

  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * size + x]; }
};

// The first walk frame facing down (the sheet's third row of cells, leftmost cell), enlarged
// `scale` times by repeating each pixel so the edges stay sharp. Pure white, the sheet's
// background, becomes fully transparent (0x00000000); every other pixel is opaque with its
// colour. One sprite cell times `scale` pixels square, or an empty image (size 0) when the
// sheet is too small or the scale is not positive.
IconImage CharacterIcon(const render::PixelImage& sheet, int scale);

}  // namespace icon
