/*
 * Packs an IconImage into PNG file bytes with libpng's simplified write API. The ARGB words are
 * unpacked to RGBA bytes, libpng is asked how large the file will be, and then it writes the file
 * into a buffer of that size.
 */
#include "tools/icon/PngFile.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace icon {

std::vector<std::uint8_t> EncodePng(const IconImage& image) {
  // Red, green, blue and alpha, a byte each, row after row.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size) * 4);
  for (int y = 0; y < image.size; ++y) {
    for (int x = 0; x < image.size; ++x) {
      const std::uint32_t p = image.at(x, y);
      // Each 0xAARRGGBB word becomes red, green, blue, then alpha, the byte order that
      // PNG_FORMAT_RGBA names.
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.size);
  png.height = static_cast<png_uint_32>(image.size);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // A row stride of 0 tells libpng the rows are packed, size times four bytes each.
  if (png_image_write_get_memory_size(png, length, 0, pixels.data(), 0, nullptr) == 0)
    throw std::runtime_error(std::string("libpng: ") + png.message);
  std::vector<std::uint8_t> file(length);
  if (png_image_write_to_memory(&png, file.data(), &length, 0, pixels.data(), 0, nullptr) == 0)
    throw std::runtime_error(std::string("libpng: ") + png.message);
  file.resize(length);
  return file;
}

}  // namespace icon
