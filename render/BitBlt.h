#pragma once
// Bit-block transfer between the images that drawing handles name.

#include <cstdint>

#include "render/DrawingHandles.h"

namespace render {

// Raster operations, applied bitwise to each 8-bit channel.
enum RasterOperation : std::uint32_t {
  SRCCOPY = 0x00CC0020,   // destination = source
  SRCPAINT = 0x00EE0086,  // destination = destination OR source
  SRCAND = 0x008800C6,    // destination = destination AND source
};

// Combines the width x height rectangle of the source image whose top-left corner is
// (sourceX, sourceY) into the destination image at (x, y), pixel by pixel.
//
// The rectangle is clipped to both images: whatever part of it lies outside the
// destination or outside the source is left out, so no rectangle, however large,
// negative or misplaced, reads or writes outside an image. An empty rectangle does
// nothing. Source and destination may be the same image, overlapping too.
//
// Returns nonzero when the handles and the operation are known (even if clipping left
// nothing to do), 0 otherwise, in which case nothing is changed.
int BitBlt(DrawingHandle destination, int x, int y, int width, int height, DrawingHandle source, int sourceX,
           int sourceY, std::uint32_t rasterOperation);

}  // namespace render
