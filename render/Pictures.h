#pragma once
// The pictures built into the program (assets/, embedded by the build), as pixel images.

#include "render/PixelImage.h"

namespace render {

// The sprite sheet: 128 x 129 pixels, four facings by two walk frames, each sprite cell
// followed by its silhouette cell.
PixelImage SpriteSheetPicture();

// The grass tile, 16 x 16 pixels.
PixelImage GrassTilePicture();

}  // namespace render
