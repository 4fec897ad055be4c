#pragma once
// The pictures built into the program, as pixel images.

#include <QString>

#include "render/PixelImage.h"

class QImage;

namespace platform {

// The sprite sheet: 128 x 129 pixels, four facings by two walk frames, each sprite cell
// followed by its silhouette cell.
render::PixelImage SpriteSheetPicture();

// The grass tile.
render::PixelImage GrassTilePicture();

// A bitmap file (or embedded resource) read through the toolkit's image reader, as a
// pixel image of the same size and colours. An empty image when it cannot be read.
render::PixelImage LoadPicture(const QString& path);

// Any opaque toolkit image as a pixel image, colour for colour.
render::PixelImage PictureFromImage(const QImage& image);

}  // namespace platform
