#include "tools/icon/PngFile.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <zlib.h>
#endif

namespace icon {
namespace {

#ifdef __EMSCRIPTEN__
// Node's zlib at its best compression; returns the stream's length, or -1 when it would not
// fit in `capacity` bytes.
// clang-format off
EM_JS(int, NodeDeflate, (const std::uint8_t* data, int size, std::uint8_t* out, int capacity), {
  const packed = require('zlib').deflateSync(HEAPU8.subarray(data, data + size), { level: 9 });
  if (packed.length > capacity) return -1;
  HEAPU8.set(packed, out);
  return packed.length;
});
// clang-format on
#endif

// A zlib stream of `data`, as an IDAT chunk holds it.
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data) {
  // Deflate never grows its input by more than a few bytes per 16 KiB block.
  std::vector<std::uint8_t> out(data.size() + data.size() / 1000 + 64);
#ifdef __EMSCRIPTEN__
  const int length =
      NodeDeflate(data.data(), static_cast<int>(data.size()), out.data(), static_cast<int>(out.size()));
  if (length < 0) throw std::runtime_error("the compressed pixels do not fit");
  out.resize(static_cast<std::size_t>(length));
#else
  uLongf length = out.size();
  if (compress2(out.data(), &length, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib could not compress the pixels");
  out.resize(length);
#endif
  return out;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, its type and data, and their CRC.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(std::span(out).subspan(typeAt)));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const IconImage& image) {
  const auto size = static_cast<std::uint32_t>(image.size);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, size);  // width
  PutBigEndian(header, size);  // height
  // 8 bits a sample, colour with alpha; deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});

  // Each row: its filter type (0, none), then red, green, blue, alpha per pixel.
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(size) * (1 + 4 * size));
  for (int y = 0; y < image.size; ++y) {
    rows.push_back(0);
    for (int x = 0; x < image.size; ++x) {
      const std::uint32_t p = image.at(x, y);
      rows.insert(rows.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Compress(rows));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace icon
