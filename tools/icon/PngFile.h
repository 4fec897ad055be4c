#pragma once
// Icons written as PNG files: 8-bit RGBA, every row unfiltered, the pixels compressed by
// zlib (the system's library on the desktop, Node's own where the tool is built for Node).

#include <cstdint>
#include <vector>

#include "tools/icon/CharacterIcon.h"

namespace icon {

std::vector<std::uint8_t> EncodePng(const IconImage& image);

}  // namespace icon
