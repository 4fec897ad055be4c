#pragma once
// Icons written as PNG files by libpng: 8-bit RGBA.

#include <cstdint>
#include <vector>

#include "tools/icon/CharacterIcon.h"

namespace icon {

// The PNG file of `image`; throws std::runtime_error with libpng's reason when it cannot.
std::vector<std::uint8_t> EncodePng(const IconImage& image);

}  // namespace icon
