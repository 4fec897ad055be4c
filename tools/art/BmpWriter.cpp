/*
 * Serialises a PixelImage into the bytes of an uncompressed 24-bit bitmap in memory. EncodeBmp24
 * appends the file header and the information header field by field, low byte first, through
 * WriteU16 and WriteU32. It then appends the pixel rows from the bottom up, each padded to
 * RowStride bytes.
 */
#include "tools/art/BmpWriter.h"

#include <cstddef>

namespace art {

using render::Pixel;
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelDataOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t kPixelsPerMetre = 3780;

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void WriteU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Three bytes per pixel, rounded up to a multiple of four: a width of 5 gives 15 bytes, stored as
// 16.
std::size_t RowStride(std::size_t width) { return (width * 3 + 3) / 4 * 4; }

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const render::PixelImage& image) {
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
  WriteU32(out, static_cast<std::uint32_t>(image.height));
  WriteU16(out, 1);   // planes
  WriteU16(out, 24);  // bits per pixel
  WriteU32(out, 0);   // no compression
  WriteU32(out, dataSize);
  WriteU32(out, kPixelsPerMetre);
  WriteU32(out, kPixelsPerMetre);
  WriteU32(out, 0);  // colours in the palette: none
  WriteU32(out, 0);  // important colours: all
  // The bottom row goes first, as a positive height in the header declares.
  for (int y = image.height - 1; y >= 0; --y) {
    const Pixel* in = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      // The Pixel's lowest byte goes first, into the slot a bitmap reads as blue, then bits 8 to
      // 15 and bits 16 to 23. The top byte is dropped.
      out.push_back(static_cast<std::uint8_t>(in[x]));
      out.push_back(static_cast<std::uint8_t>(in[x] >> 8));
      out.push_back(static_cast<std::uint8_t>(in[x] >> 16));
    }
    // Zero bytes fill the row out to the stride, for example one byte when the width is 5.
    out.resize(out.size() + stride - static_cast<std::size_t>(image.width) * 3, 0);
  }
  return out;
}

}  // namespace art
