#include "render/BitBlt.h"

#include "render/BitBltKernels.h"

namespace render {
namespace kernels {
namespace {

// A row that overlaps itself (same image, same row): walk away from the overlap so
// every source pixel is read before it is overwritten.
template <typename Op>
void OverlappingRow(Pixel* destination, const Pixel* source, int count, Op op) {
  if (destination < source) {
    for (int i = 0; i < count; ++i) destination[i] = op(destination[i], source[i]);
  } else {
    for (int i = count - 1; i >= 0; --i) destination[i] = op(destination[i], source[i]);
  }
}

}  // namespace

// Within one image: rows on different lines never overlap, but a transfer downwards
// must start from its bottom row so that no source row is overwritten before it is read.
void TransferWithinImage(std::uint32_t operation, PixelImage& image, std::int64_t toX, std::int64_t toY,
                         std::int64_t fromX, std::int64_t fromY, int count, std::int64_t rows) {
  const bool bottomUp = toY > fromY;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::int64_t i = bottomUp ? rows - 1 - r : r;
    Pixel* to = image.row(static_cast<int>(toY + i)) + toX;
    const Pixel* from = image.row(static_cast<int>(fromY + i)) + fromX;
    if (operation == SRCCOPY) {
      std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(Pixel));
    } else if (toY != fromY) {
      CombineImages(operation, to, 0, from, 0, count, 1);
    } else if (operation == SRCPAINT) {
      OverlappingRow(to, from, count, [](Pixel d, Pixel s) { return d | s; });
    } else {
      OverlappingRow(to, from, count, [](Pixel d, Pixel s) { return d & s; });
    }
  }
}

}  // namespace kernels

VARLO_VECTOR_CLONES int BitBlt(DrawingHandle destination, int x, int y, int width, int height,
                               DrawingHandle source, int sourceX, int sourceY,
                               std::uint32_t rasterOperation) {
  if (!kernels::KnownOperation(rasterOperation)) return 0;
  return kernels::Transfer(kernels::Surface(ImageFromHandle(destination)), x, y, width, height,
                           kernels::Surface(ImageFromHandle(source)), sourceX, sourceY, rasterOperation);
}

}  // namespace render
