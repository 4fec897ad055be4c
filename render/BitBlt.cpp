#include "render/BitBlt.h"

#include <algorithm>
#include <cstring>

namespace render {
namespace {

// Rows that do not overlap each other: written so the compiler vectorises them.
void CopyRow(Pixel* destination, const Pixel* source, int count) {
  std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(Pixel));
}

void OrRow(Pixel* __restrict destination, const Pixel* __restrict source, int count) {
  for (int i = 0; i < count; ++i) destination[i] |= source[i];
}

void AndRow(Pixel* __restrict destination, const Pixel* __restrict source, int count) {
  for (int i = 0; i < count; ++i) destination[i] &= source[i];
}

// A row that overlaps itself (same image, same row): walk away from the overlap so
// every source pixel is read before it is overwritten.
template <typename Combine>
void OverlappingRow(Pixel* destination, const Pixel* source, int count, Combine combine) {
  if (destination < source) {
    for (int i = 0; i < count; ++i) destination[i] = combine(destination[i], source[i]);
  } else {
    for (int i = count - 1; i >= 0; --i) destination[i] = combine(destination[i], source[i]);
  }
}

void CombineRow(std::uint32_t operation, Pixel* destination, const Pixel* source, int count,
                bool overlapping) {
  if (operation == SRCCOPY) return CopyRow(destination, source, count);
  if (overlapping) {
    if (operation == SRCPAINT) {
      OverlappingRow(destination, source, count, [](Pixel d, Pixel s) { return d | s; });
    } else {
      OverlappingRow(destination, source, count, [](Pixel d, Pixel s) { return d & s; });
    }
    return;
  }
  if (operation == SRCPAINT) {
    OrRow(destination, source, count);
  } else {
    AndRow(destination, source, count);
  }
}

// Clips one axis of the transfer: start positions in both images and the length,
// in 64 bits so that no sum of 32-bit inputs can overflow. Returns the length left.
std::int64_t ClipAxis(std::int64_t& destinationStart, std::int64_t& sourceStart, std::int64_t length,
                      std::int64_t destinationSize, std::int64_t sourceSize) {
  if (destinationStart < 0) {
    sourceStart -= destinationStart;
    length += destinationStart;
    destinationStart = 0;
  }
  if (sourceStart < 0) {
    destinationStart -= sourceStart;
    length += sourceStart;
    sourceStart = 0;
  }
  length = std::min({length, destinationSize - destinationStart, sourceSize - sourceStart});
  return length;
}

}  // namespace

int BitBlt(DrawingHandle destination, int x, int y, int width, int height, DrawingHandle source, int sourceX,
           int sourceY, std::uint32_t rasterOperation) {
  if (rasterOperation != SRCCOPY && rasterOperation != SRCPAINT && rasterOperation != SRCAND) {
    return 0;
  }
  PixelImage* target = ImageFromHandle(destination);
  const PixelImage* origin = ImageFromHandle(source);
  if (target == nullptr || origin == nullptr) return 0;

  std::int64_t targetX = x, targetY = y, originX = sourceX, originY = sourceY;
  const std::int64_t columns = ClipAxis(targetX, originX, width, target->width, origin->width);
  const std::int64_t rows = ClipAxis(targetY, originY, height, target->height, origin->height);
  if (columns <= 0 || rows <= 0) return 1;

  const int count = static_cast<int>(columns);
  const bool sameImage = target == origin;
  const bool sameRows = sameImage && targetY == originY;
  // Within one image, a transfer downwards must start from its bottom row so that no
  // source row is overwritten before it is read.
  const bool bottomUp = sameImage && targetY > originY;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::int64_t i = bottomUp ? rows - 1 - r : r;
    Pixel* to = target->row(static_cast<int>(targetY + i)) + targetX;
    const Pixel* from = origin->row(static_cast<int>(originY + i)) + originX;
    CombineRow(rasterOperation, to, from, count, sameRows);
  }
  return 1;
}

}  // namespace render
