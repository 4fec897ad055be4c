#pragma once
// The inner workings of BitBlt, inline so that code making many transfers in a row
// (composing a frame) runs them without a call and a handle look-up per transfer.
// BitBlt.h is the interface; this header is for the render library's own sources.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/BitBlt.h"
#include "render/PixelImage.h"

// Functions marked with this have every call to the inline code below expanded in
// place (flatten), and on x86-64 with GCC are built three times: for AVX-512 (a 16-pixel
// tile row is one 64-byte move), for AVX2 and for the baseline instruction set; the
// loader picks the one the processor runs, once.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VARLO_VECTOR_CLONES __attribute__((flatten, target_clones("arch=x86-64-v4", "avx2", "default")))
#elif defined(__GNUC__)
#define VARLO_VECTOR_CLONES __attribute__((flatten))
#else
#define VARLO_VECTOR_CLONES
#endif

namespace render::kernels {

// Groups of 16 and 8 pixels, combined at once. Loads and stores go through memcpy, so
// rows need no alignment; each becomes one or a few vector moves.
using Pixels16 = Pixel __attribute__((vector_size(64)));
using Pixels8 = Pixel __attribute__((vector_size(32)));

enum class Combine { kCopy, kOr, kAnd };

template <Combine Operation, typename Value>
inline void Apply(Value& destination, const Value& source) {
  if constexpr (Operation == Combine::kCopy) {
    destination = source;
  } else if constexpr (Operation == Combine::kOr) {
    destination |= source;
  } else {
    destination &= source;
  }
}

// Left alone, the compiler turns a loop that copies along a row back into a call to
// memcpy, which for short rows costs more than the copy itself. This empty statement
// emits nothing and keeps the loop.
inline void KeepCopyLoop() { __asm__ volatile("" ::: "memory"); }

template <Combine Operation, typename Group>
inline void ApplyGroup(Pixel* __restrict to, const Pixel* __restrict from) {
  Group d, s;
  std::memcpy(&s, from, sizeof s);
  if constexpr (Operation != Combine::kCopy) std::memcpy(&d, to, sizeof d);
  Apply<Operation>(d, s);
  std::memcpy(to, &d, sizeof d);
}

// A block is `rows` rows of `count` pixels; consecutive rows lie `toStride` and
// `fromStride` pixels apart. Source and destination rows never overlap here.
//
// Rows of 8 pixels or more go by groups only: the last group of a row is placed to end
// with the row, overlapping the group before it. Combining a pixel twice with the same
// source pixel gives what combining it once does (copy, OR and AND are all idempotent),
// so the overlap changes nothing and no pixel-by-pixel tail is needed.
template <Combine Operation>
inline void CombineBlock(Pixel* __restrict to, std::ptrdiff_t toStride, const Pixel* __restrict from,
                         std::ptrdiff_t fromStride, int count, std::int64_t rows) {
  for (std::int64_t r = 0; r < rows; ++r, to += toStride, from += fromStride) {
    if (count >= 16) {
      int i = 0;
      for (; i + 16 < count; i += 16) {
        ApplyGroup<Operation, Pixels16>(to + i, from + i);
        if constexpr (Operation == Combine::kCopy) KeepCopyLoop();
      }
      ApplyGroup<Operation, Pixels16>(to + count - 16, from + count - 16);
    } else if (count >= 8) {
      ApplyGroup<Operation, Pixels8>(to, from);
      ApplyGroup<Operation, Pixels8>(to + count - 8, from + count - 8);
    } else {
      for (int i = 0; i < count; ++i) {
        Apply<Operation>(to[i], from[i]);
        if constexpr (Operation == Combine::kCopy) KeepCopyLoop();
      }
    }
  }
}

// The same for rows of a width known here: no test per row beyond the row count.
template <Combine Operation, int Width>
inline void CombineFixedBlock(Pixel* __restrict to, std::ptrdiff_t toStride, const Pixel* __restrict from,
                              std::ptrdiff_t fromStride, std::int64_t rows) {
  static_assert(Width % 16 == 0);
  for (std::int64_t r = 0; r < rows; ++r, to += toStride, from += fromStride) {
    for (int i = 0; i < Width; i += 16) ApplyGroup<Operation, Pixels16>(to + i, from + i);
  }
}

// Picks the loop for the row width: the grass tile's 16 pixels and the sprite cells' 32
// are the widths every frame uses.
template <Combine Operation>
inline void CombineRows(Pixel* to, std::ptrdiff_t toStride, const Pixel* from, std::ptrdiff_t fromStride,
                        int count, std::int64_t rows) {
  switch (count) {
    case 16:
      return CombineFixedBlock<Operation, 16>(to, toStride, from, fromStride, rows);
    case 32:
      return CombineFixedBlock<Operation, 32>(to, toStride, from, fromStride, rows);
    default:
      return CombineBlock<Operation>(to, toStride, from, fromStride, count, rows);
  }
}

inline void CombineImages(std::uint32_t operation, Pixel* to, std::ptrdiff_t toStride, const Pixel* from,
                          std::ptrdiff_t fromStride, int count, std::int64_t rows) {
  if (operation == SRCCOPY) {
    CombineRows<Combine::kCopy>(to, toStride, from, fromStride, count, rows);
  } else if (operation == SRCPAINT) {
    CombineRows<Combine::kOr>(to, toStride, from, fromStride, count, rows);
  } else {
    CombineRows<Combine::kAnd>(to, toStride, from, fromStride, count, rows);
  }
}

// Clips one axis of the transfer: start positions in both images and the length,
// in 64 bits so that no sum of 32-bit inputs can overflow. Returns the length left.
inline std::int64_t ClipAxis(std::int64_t& destinationStart, std::int64_t& sourceStart, std::int64_t length,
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

inline bool KnownOperation(std::uint32_t operation) {
  return operation == SRCCOPY || operation == SRCPAINT || operation == SRCAND;
}

// A transfer whose source and destination are one image (BitBlt.cpp).
void TransferWithinImage(std::uint32_t operation, PixelImage& image, std::int64_t toX, std::int64_t toY,
                         std::int64_t fromX, std::int64_t fromY, int count, std::int64_t rows);

// What a transfer needs of an image, read once. To the compiler any pixel written may
// be an image's size (both are 32-bit words), so code making many transfers takes these
// once instead of having them read again after every row.
struct Surface {
  PixelImage* image;
  Pixel* pixels;
  std::int64_t width;
  std::int64_t height;
  std::int64_t stride;

  explicit Surface(PixelImage* of)
      : image(of),
        pixels(of != nullptr ? of->storage.data() : nullptr),
        width(of != nullptr ? of->width : 0),
        height(of != nullptr ? of->height : 0),
        stride(of != nullptr ? of->stride : 0) {}
};

// BitBlt between images already looked up: a null image names nothing. Returns as
// BitBlt does.
inline int Transfer(const Surface& target, int x, int y, int width, int height, const Surface& origin,
                    int sourceX, int sourceY, std::uint32_t rasterOperation) {
  if (!KnownOperation(rasterOperation) || target.image == nullptr || origin.image == nullptr) return 0;

  std::int64_t targetX = x, targetY = y, originX = sourceX, originY = sourceY;
  const std::int64_t columns = ClipAxis(targetX, originX, width, target.width, origin.width);
  const std::int64_t rows = ClipAxis(targetY, originY, height, target.height, origin.height);
  if (columns <= 0 || rows <= 0) return 1;

  const int count = static_cast<int>(columns);
  if (target.image == origin.image) {
    TransferWithinImage(rasterOperation, *target.image, targetX, targetY, originX, originY, count, rows);
    return 1;
  }

  Pixel* to = target.pixels + targetY * target.stride + targetX;
  const Pixel* from = origin.pixels + originY * origin.stride + originX;
  if (rasterOperation == SRCCOPY && count == target.width && count == origin.width &&
      target.stride == origin.stride) {
    // Whole rows of two images of one layout are one run of memory in both (the padding
    // between rows goes along; it is not part of either picture).
    const auto pixels = static_cast<std::size_t>((rows - 1) * target.stride + count);
    std::memcpy(to, from, pixels * sizeof(Pixel));
  } else {
    CombineImages(rasterOperation, to, target.stride, from, origin.stride, count, rows);
  }
  return 1;
}

}  // namespace render::kernels
