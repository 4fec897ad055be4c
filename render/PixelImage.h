#pragma once
// A plain pixel buffer: the persistent image behind every picture surface.

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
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

// The 24-bit colour of a pixel, 0xRRGGBB.
constexpr std::uint32_t ColourOf(Pixel pixel) { return pixel & 0x00FFFFFFu; }

constexpr Pixel kWhite = Rgb(255, 255, 255);
constexpr Pixel kBlack = Rgb(0, 0, 0);

// Rows start on a 64-byte boundary (one cache line, one AVX-512 register): a 16-pixel
// tile row laid at a multiple of 16 pixels is then a single aligned store instead of
// one split across two lines.
constexpr std::size_t kRowAlignment = 64;                           // bytes
constexpr int kRowAlignmentPixels = kRowAlignment / sizeof(Pixel);  // 16

template <typename T>
struct RowAlignedAllocator {
  using value_type = T;
  RowAlignedAllocator() = default;
  template <typename U>
  explicit RowAlignedAllocator(const RowAlignedAllocator<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kRowAlignment}));
  }
  void deallocate(T* memory, std::size_t) { ::operator delete (memory, std::align_val_t{kRowAlignment}); }
  bool operator==(const RowAlignedAllocator&) const = default;
};

struct PixelImage {
  int width = 0;
  int height = 0;
  // Pixels from the start of one row to the start of the next: the width rounded up to
  // a whole number of 64-byte lines. The pixels past the width are padding: no transfer
  // reads or writes them as part of the picture, and comparisons ignore them.
  int stride = 0;
  std::vector<Pixel, RowAlignedAllocator<Pixel>> storage;  // stride * height, top row first

  PixelImage() = default;
  PixelImage(int width, int height, Pixel fill);

  // An image of the given size holding `rowMajor` (width * height pixels, top row first).
  static PixelImage FromPixels(int width, int height, std::span<const Pixel> rowMajor);

  Pixel& at(int x, int y) { return row(y)[x]; }
  Pixel at(int x, int y) const { return row(y)[x]; }
  Pixel* row(int y) { return storage.data() + static_cast<std::size_t>(y) * stride; }
  const Pixel* row(int y) const { return storage.data() + static_cast<std::size_t>(y) * stride; }

  // The picture's pixels without padding, width * height of them, top row first.
  std::vector<Pixel> Pixels() const;

  // Gives the image a new size, keeping the pixels of the area both sizes share and
  // filling the rest with `fill`. Negative sizes count as 0.
  void Resize(int newWidth, int newHeight, Pixel fill);

  // Same size and same picture; padding is not part of it.
  bool operator==(const PixelImage& other) const;
};

// The row stride for a width, pixels.
constexpr int AlignedStride(int width) {
  return (width + kRowAlignmentPixels - 1) / kRowAlignmentPixels * kRowAlignmentPixels;
}

}  // namespace render
