/*
 * Builds PixelImage buffers and resizes them by copying the shared top-left area into a new image
 * of the new size, then moving that over the old one.
 */
#include "render/PixelImage.h"

#include <algorithm>

namespace render {

PixelImage::PixelImage(int w, int h, Pixel fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<std::size_t>(width) * height, fill) {}

void PixelImage::Resize(int newWidth, int newHeight, Pixel fill) {
  // Same size: nothing to copy.
  if (newWidth == width && newHeight == height) return;
  PixelImage resized(newWidth, newHeight, fill);
  const int sharedWidth = std::min(width, resized.width);
  const int sharedHeight = std::min(height, resized.height);
  for (int y = 0; y < sharedHeight; ++y) std::copy_n(row(y), sharedWidth, resized.row(y));
  *this = std::move(resized);
}

}  // namespace render
