/*
 * Reads and writes uncompressed 24-bit BMP files. DecodeBmp24 checks the signature and header
 * fields and bounds each side. It also checks that the pixel data starts after both headers and
 * that the file holds every padded row, then copies the rows into a PixelImage, reversing their
 * order when the stored height is positive. EncodeBmp24 writes the 14-byte file header and the
 * 40-byte information header with the little-endian helpers, then the rows bottom row first, each
 * padded to RowStride.
 */
#include "render/Bmp.h"

#include <cstddef>

namespace render {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelDataOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t kPixelsPerMetre = 3780;

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The bytes are promoted to int before the shift, so the high byte is not lost.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void WriteU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15, rounded to 16.
std::size_t RowStride(std::size_t width) { return (width * 3 + 3) / 4 * 4; }

}  // namespace

std::optional<PixelImage> DecodeBmp24(std::span<const std::uint8_t> file) {
  if (file.size() < kPixelDataOffset || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::uint32_t dataOffset = ReadU32(file, 10);
  const std::uint32_t infoSize = ReadU32(file, 14);
  const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
  const auto signedHeight = static_cast<std::int32_t>(ReadU32(file, 22));
  if (infoSize < kInfoHeaderSize || ReadU16(file, 26) != 1 || ReadU16(file, 28) != 24 ||
      ReadU32(file, 30) != 0) {
    return std::nullopt;
  }
  // Sizes beyond 32767 pixels are not pictures this program draws; refusing them keeps
  // every product below in range.
  constexpr std::int32_t kMaxSide = 32767;
  if (width <= 0 || width > kMaxSide || signedHeight == 0 || signedHeight < -kMaxSide ||
      signedHeight > kMaxSide) {
    return std::nullopt;
  }
  const bool bottomUp = signedHeight > 0;
  // Negating stays in range because signedHeight was bounded to -32767..32767 above.
  const int height = bottomUp ? signedHeight : -signedHeight;
  const std::size_t stride = RowStride(static_cast<std::size_t>(width));
  // Dividing the bytes left by stride avoids multiplying stride by height: with stride 16 and 50
  // bytes left, 50 / 16 = 3 rows fit, so height 3 passes and 4 fails.
  if (dataOffset < kFileHeaderSize + infoSize || dataOffset > file.size() ||
      (file.size() - dataOffset) / stride < static_cast<std::size_t>(height)) {
    return std::nullopt;
  }

  PixelImage image(width, height, kBlack);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const std::uint8_t* bgr = file.data() + dataOffset + static_cast<std::size_t>(fileRow) * stride;
    Pixel* out = image.row(bottomUp ? height - 1 - fileRow : fileRow);
    for (int x = 0; x < width; ++x, bgr += 3) out[x] = Rgb(bgr[2], bgr[1], bgr[0]);
  }
  return image;
}

std::vector<std::uint8_t> EncodeBmp24(const PixelImage& image) {
  const std::size_t stride = RowStride(static_cast<std::size_t>(image.width));
  const auto dataSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(image.height));
  std::vector<std::uint8_t> out;
  out.reserve(kPixelDataOffset + dataSize);
  out.push_back('B');
  out.push_back('M');
  WriteU32(out, static_cast<std::uint32_t>(kPixelDataOffset) + dataSize);
  WriteU16(out, 0);
  WriteU16(out, 0);
  WriteU32(out, static_cast<std::uint32_t>(kPixelDataOffset));
  WriteU32(out, static_cast<std::uint32_t>(kInfoHeaderSize));
  WriteU32(out, static_cast<std::uint32_t>(image.width));
  // A positive height marks the rows as stored bottom-up, matching the loop below.
  WriteU32(out, static_cast<std::uint32_t>(image.height));
  WriteU16(out, 1);   // planes
  WriteU16(out, 24);  // bits per pixel
  WriteU32(out, 0);   // no compression
  WriteU32(out, dataSize);
  WriteU32(out, kPixelsPerMetre);
  WriteU32(out, kPixelsPerMetre);
  WriteU32(out, 0);  // colours in the palette: none
  WriteU32(out, 0);  // important colours: all
  for (int y = image.height - 1; y >= 0; --y) {
    const Pixel* in = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      // Pixel is 0xFFRRGGBB, so its low three bytes in order are blue, green and red, the file's
      // order; the top 0xFF byte is not written.
      out.push_back(static_cast<std::uint8_t>(in[x]));
      out.push_back(static_cast<std::uint8_t>(in[x] >> 8));
      out.push_back(static_cast<std::uint8_t>(in[x] >> 16));
    }
    // Zero padding up to the stride: width 5 writes 15 pixel bytes and then 1 padding byte.
    out.resize(out.size() + stride - static_cast<std::size_t>(image.width) * 3, 0);
  }
  return out;
}

}  // namespace render
