#pragma once
// Uncompressed 24-bit bitmap files: the format the program's pictures are carried in.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/PixelImage.h"

namespace render {

// Reads a 24-bit, uncompressed bitmap (14-byte file header, 40-byte information
// header, rows bottom-up or top-down, each padded to 4 bytes). Anything else, or a
// file too short for what its headers promise, gives nullopt.
std::optional<PixelImage> DecodeBmp24(std::span<const std::uint8_t> file);

// Writes `image` as a 24-bit, bottom-up bitmap: pixel data at offset 54, no palette,
// 3780 pixels per metre (96 dots per inch) in both directions.
std::vector<std::uint8_t> EncodeBmp24(const PixelImage& image);

}  // namespace render
