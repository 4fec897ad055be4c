#include "render/BitBlt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render {
namespace {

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
  return std::min({length, destinationSize - destinationStart, sourceSize - sourceStart});
}

// Sets every pixel of the clipped rectangle to `combine(destination, source)`. Within
// one image the pixels are visited in an order that reads every source pixel before it
// is overwritten: a transfer downwards starts from its bottom row, and one to the right
// along the same rows walks each row from its right end.
template <typename Combine>
void CombineRectangle(PixelImage& to, std::int64_t toX, std::int64_t toY, const PixelImage& from,
                      std::int64_t fromX, std::int64_t fromY, std::int64_t columns, std::int64_t rows,
                      Combine combine) {
  std::ptrdiff_t toStep = to.width;
  std::ptrdiff_t fromStep = from.width;
  Pixel* target = to.pixels.data() + toY * toStep + toX;
  const Pixel* origin = from.pixels.data() + fromY * fromStep + fromX;
  const bool sameImage = &to == &from;
  if (sameImage && toY > fromY) {
    target += (rows - 1) * toStep;
    origin += (rows - 1) * fromStep;
    toStep = -toStep;
    fromStep = -fromStep;
  }
  const bool rightToLeft = sameImage && toY == fromY && toX > fromX;
  for (std::int64_t r = 0; r < rows; ++r, target += toStep, origin += fromStep) {
    if (rightToLeft) {
      for (std::int64_t i = columns - 1; i >= 0; --i) target[i] = combine(target[i], origin[i]);
    } else {
      for (std::int64_t i = 0; i < columns; ++i) target[i] = combine(target[i], origin[i]);
    }
  }
}

// Rows of a width known here, between two images (so never overlapping).
template <int Columns>
void CopyRows(Pixel* __restrict target, std::ptrdiff_t toStep, const Pixel* __restrict origin,
              std::ptrdiff_t fromStep, std::int64_t rows) {
  for (std::int64_t r = 0; r < rows; ++r, target += toStep, origin += fromStep) {
    for (int i = 0; i < Columns; ++i) target[i] = origin[i];
  }
}

void CopyRectangle(PixelImage& to, std::int64_t toX, std::int64_t toY, const PixelImage& from,
                   std::int64_t fromX, std::int64_t fromY, std::int64_t columns, std::int64_t rows) {
  if (columns == to.width && columns == from.width) {
    // Whole rows of both images are one run of memory in each, as in the view copy of
    // every frame: one memmove (which reads overlapping pixels before it overwrites them)
    // copies them faster than the row loop of CombineRectangle.
    std::memmove(to.pixels.data() + toY * columns, from.pixels.data() + fromY * columns,
                 static_cast<std::size_t>(rows * columns) * sizeof(Pixel));
    return;
  }
  if (columns == 16 && &to != &from) {
    // Rows of 16 pixels, the grass tile's, are most of the rows a frame copies. With the
    // width known the compiler copies each row in a few moves, with no loop and no overlap
    // test.
    CopyRows<16>(to.pixels.data() + toY * to.width + toX, to.width,
                 from.pixels.data() + fromY * from.width + fromX, from.width, rows);
    return;
  }
  CombineRectangle(to, toX, toY, from, fromX, fromY, columns, rows, [](Pixel, Pixel s) { return s; });
}

}  // namespace

int BitBlt(DrawingHandle destination, int x, int y, int width, int height, DrawingHandle source, int sourceX,
           int sourceY, std::uint32_t rasterOperation) {
  PixelImage* to = ImageFromHandle(destination);
  const PixelImage* from = ImageFromHandle(source);
  if (to == nullptr || from == nullptr) return 0;
  if (rasterOperation != SRCCOPY && rasterOperation != SRCPAINT && rasterOperation != SRCAND) return 0;

  std::int64_t toX = x, toY = y, fromX = sourceX, fromY = sourceY;
  const std::int64_t columns = ClipAxis(toX, fromX, width, to->width, from->width);
  const std::int64_t rows = ClipAxis(toY, fromY, height, to->height, from->height);
  if (columns <= 0 || rows <= 0) return 1;

  if (rasterOperation == SRCCOPY) {
    CopyRectangle(*to, toX, toY, *from, fromX, fromY, columns, rows);
  } else if (rasterOperation == SRCPAINT) {
    CombineRectangle(*to, toX, toY, *from, fromX, fromY, columns, rows,
                     [](Pixel d, Pixel s) { return d | s; });
  } else {
    CombineRectangle(*to, toX, toY, *from, fromX, fromY, columns, rows,
                     [](Pixel d, Pixel s) { return d & s; });
  }
  return 1;
}

}  // namespace render
