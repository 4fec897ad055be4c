#pragma once
// A plain pixel buffer: the persistent image behind every picture surface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// One 24-bit colour per pixel, held in a 32-bit word as 0xFFRRGGBB. The top byte is
// always 0xFF so the buffer can be shown as it stands (opaque RGB32), and it survives
// the bitwise raster operations unchanged (0xFF | 0xFF, 0xFF & 0xFF).
using Pixel = std::uint32_t;

constexpr Pixel kOpaque = 0xFF000000u;

constexpr Pixel Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return kOpaque | (Pixel{red} << 16) | (Pixel{green} << 8) | Pixel{blue};
}

constexpr Pixel kWhite = Rgb(255, 255, 255);
constexpr Pixel kBlack = Rgb(0, 0, 0);

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // width * height, top row first

  PixelImage() = default;
  // Negative sizes count as 0.
  PixelImage(int width, int height, Pixel fill);

  Pixel& at(int x, int y) { return row(y)[x]; }
  Pixel at(int x, int y) const { return row(y)[x]; }
  Pixel* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const Pixel* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }

  // Gives the image a new size, keeping the pixels of the area both sizes share and
  // filling the rest with `fill`. Negative sizes count as 0.
  void Resize(int newWidth, int newHeight, Pixel fill);

  bool operator==(const PixelImage&) const = default;
};

}  // namespace render
