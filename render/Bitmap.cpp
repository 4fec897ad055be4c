/*
 * Decodes an uncompressed 24-bit BMP file into a PixelImage. It checks the header fields, bounds
 * both sides by kMaxSide and checks that every padded row fits in the file before anything is
 * allocated. It then copies each stored row in, reversing the row order for bottom-up files and
 * reordering the blue, green and red bytes through Rgb. Any failed check gives an empty image.
 */
#include "render/Bitmap.h"

#include <cstdlib>

#include "bytes/ByteOrder.h"

namespace render {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kBitsPerPixel = 24;
// Larger pictures are not ours: a size check before anything is allocated.
constexpr std::int64_t kMaxSide = 4096;

}  // namespace

PixelImage DecodeBitmap(std::span<const std::uint8_t> file) {
  if (file.size() < kFileHeaderBytes + kInfoHeaderBytes || file[0] != 'B' || file[1] != 'M') return {};
  const std::uint32_t dataOffset = bytes::LittleEndian(file, 10, 4);
  const std::uint32_t infoSize = bytes::LittleEndian(file, 14, 4);
  const auto width = static_cast<std::int32_t>(bytes::LittleEndian(file, 18, 4));
  const auto height = static_cast<std::int32_t>(bytes::LittleEndian(file, 22, 4));
  const std::uint32_t planes = bytes::LittleEndian(file, 26, 2);
  const std::uint32_t bits = bytes::LittleEndian(file, 28, 2);
  const std::uint32_t compression = bytes::LittleEndian(file, 30, 4);
  if (infoSize < kInfoHeaderBytes || planes != 1 || bits != kBitsPerPixel || compression != 0) return {};
  // Widened before taking the magnitude, so a height of -2147483648 becomes 2147483648 and is
  // refused below instead of overflowing.
  const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
  if (width <= 0 || width > kMaxSide || rows == 0 || rows > kMaxSide) return {};

  // Three bytes a pixel (blue, green, red), each row padded to a multiple of four bytes.
  const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
  // With width 5, rowBytes is 16, so 3 rows need 48 bytes after dataOffset.
  if (dataOffset > file.size() || static_cast<std::int64_t>(file.size() - dataOffset) < rowBytes * rows)
    return {};

  PixelImage picture(width, static_cast<int>(rows), kBlack);
  const bool bottomUp = height > 0;
  for (std::int64_t stored = 0; stored < rows; ++stored) {
    const std::uint8_t* in = file.data() + dataOffset + stored * rowBytes;
    Pixel* out = picture.row(static_cast<int>(bottomUp ? rows - 1 - stored : stored));
    for (std::int32_t x = 0; x < width; ++x, in += 3) out[x] = Rgb(in[2], in[1], in[0]);
  }
  return picture;
}

}  // namespace render
