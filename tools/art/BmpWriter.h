#pragma once
// Writing the program's pictures as uncompressed 24-bit bitmap files, the format they are
// carried in. Written by hand because every header field of the files is fixed by the
// design, down to the resolution; the toolkit's writer chooses some of them itself.

#include <cstdint>
#include <vector>

#include "render/PixelImage.h"

namespace art {

// `image` as a 24-bit, bottom-up bitmap: a 14-byte file header, a 40-byte information
// header, pixel data at offset 54 with rows padded to 4 bytes, no palette, 3780 pixels per
// metre (96 dots per inch) in both directions.
std::vector<std::uint8_t> EncodeBmp24(const render::PixelImage& image);

}  // namespace art
