#include "render/PixelImage.h"

#include <algorithm>
#include <stdexcept>

namespace render {

PixelImage::PixelImage(int w, int h, Pixel fill)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      stride(AlignedStride(width)),
      storage(static_cast<std::size_t>(stride) * height, fill) {}

PixelImage PixelImage::FromPixels(int w, int h, std::span<const Pixel> rowMajor) {
  PixelImage image(w, h, kBlack);
  if (rowMajor.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw std::invalid_argument("pixel count does not match the image size");
  }
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(rowMajor.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width, image.row(y));
  }
  return image;
}

std::vector<Pixel> PixelImage::Pixels() const {
  std::vector<Pixel> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), row(y), row(y) + width);
  return pixels;
}

void PixelImage::Resize(int newWidth, int newHeight, Pixel fill) {
  if (newWidth == width && newHeight == height) return;
  PixelImage resized(newWidth, newHeight, fill);
  const int sharedWidth = std::min(width, resized.width);
  const int sharedHeight = std::min(height, resized.height);
  for (int y = 0; y < sharedHeight; ++y) std::copy_n(row(y), sharedWidth, resized.row(y));
  *this = std::move(resized);
}

bool PixelImage::operator==(const PixelImage& other) const {
  if (width != other.width || height != other.height) return false;
  for (int y = 0; y < height; ++y) {
    if (!std::equal(row(y), row(y) + width, other.row(y))) return false;
  }
  return true;
}

}  // namespace render
