#pragma once
// Drawing handles: opaque 32-bit values that name a pixel image as the source or
// destination of a bit-block transfer.

#include <cstdint>

#include "render/PixelImage.h"

namespace render {

using DrawingHandle = std::int32_t;

// Names `image` until the handle is released. The image object must stay at the same
// address meanwhile (its pixels may be reallocated freely). Never returns 0.
DrawingHandle RegisterImage(PixelImage* image);

// Forgets the handle; later look-ups of it find nothing, even if its slot is reused.
void ReleaseImage(DrawingHandle handle);

// The image a handle names, or nullptr for 0, a released handle or any made-up value.
PixelImage* ImageFromHandle(DrawingHandle handle);

}  // namespace render
