#pragma once
// Reading the bitmap files the program's pictures are kept in.

#include <cstdint>
#include <span>

#include "render/PixelImage.h"

namespace render {

// The picture in a BMP file of 24 bits per pixel, uncompressed, with its rows
// stored bottom-up (a positive height) or top-down (a negative one). An empty image for
// anything else, or for a file too short for what its headers say; nothing outside
// `file` is read.
PixelImage DecodeBitmap(std::span<const std::uint8_t> file);

}  // namespace render
