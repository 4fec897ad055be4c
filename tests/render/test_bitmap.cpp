// Reading bitmap files: the pixels of both row orders, and refusal of anything else
// without reading outside the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "render/Bitmap.h"

namespace {

using render::Rgb;

// Writes `v` little-endian into the four bytes from `at`. `b` must already hold `at + 4` bytes,
// because indexing does not grow it.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes the low 16 bits of `v`, little-endian.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A 3 x 2 bitmap of 24 bits per pixel. Stored rows are padded from 9 to 12 bytes; the
// first stored row is the bottom one unless `topDown`.
std::vector<std::uint8_t> ThreeByTwo(bool topDown) {
  // 54 bytes is the 14-byte file header plus the 40-byte info header, followed by two rows of 12
  // bytes. The zero fill leaves compression 0 and the unset header fields empty.
  std::vector<std::uint8_t> b(54 + 2 * 12, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, 3);
  // A negative height marks rows stored top first. As a uint32, -2 is 0xFFFFFFFE.
  Put32(b, 22, topDown ? static_cast<std::uint32_t>(-2) : 2u);
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  // Blue, green, red: the top row 0x010203 0x040506 0x070809, the bottom row 0xA0B0C0...
  const std::uint8_t top[] = {3, 2, 1, 6, 5, 4, 9, 8, 7};
  const std::uint8_t bottom[] = {0xC0, 0xB0, 0xA0, 0xC1, 0xB1, 0xA1, 0xC2, 0xB2, 0xA2};
  // The first stored row starts at 54 and the second at 66 = 54 + 12. The three padding bytes
  // after each row stay zero.
  std::copy(std::begin(topDown ? top : bottom), std::end(topDown ? top : bottom), b.begin() + 54);
  std::copy(std::begin(topDown ? bottom : top), std::end(topDown ? bottom : top), b.begin() + 66);
  return b;
}

TEST(Bitmap, DecodesBothRowOrdersToTheSamePicture) {
  // Pixels are expected row by row from the top, so both stored orders must produce this same
  // sequence.
  const std::vector<render::Pixel> expected = {Rgb(1, 2, 3),          Rgb(4, 5, 6),
                                               Rgb(7, 8, 9),          Rgb(0xA0, 0xB0, 0xC0),
                                               Rgb(0xA1, 0xB1, 0xC1), Rgb(0xA2, 0xB2, 0xC2)};
  for (const bool topDown : {false, true}) {
    const render::PixelImage picture = render::DecodeBitmap(ThreeByTwo(topDown));
    ASSERT_EQ(picture.width, 3) << topDown;
    ASSERT_EQ(picture.height, 2) << topDown;
    EXPECT_EQ(picture.pixels, expected) << topDown;
  }
}

// Each case spoils one field of a valid bottom-up file. Refusal shows up as a 0 x 0 image.
TEST(Bitmap, RefusesWhatItCannotReadWhole) {
  // Height 3 needs 36 pixel bytes where 24 exist. The "last row cut" file holds 77 bytes, one
  // short. A width of 0x7FFFFFFF makes the row size far exceed the file.
  const std::vector<std::pair<const char*, std::function<void(std::vector<std::uint8_t>&)>>> cases = {
      {"not a bitmap", [](auto& b) { b[0] = 'P'; }},
      {"8 bits per pixel", [](auto& b) { Put16(b, 28, 8); }},
      {"compressed", [](auto& b) { Put32(b, 30, 1); }},
      {"two planes", [](auto& b) { Put16(b, 26, 2); }},
      {"short header", [](auto& b) { Put32(b, 14, 12); }},
      {"no width", [](auto& b) { Put32(b, 18, 0); }},
      {"negative width", [](auto& b) { Put32(b, 18, static_cast<std::uint32_t>(-3)); }},
      {"no rows", [](auto& b) { Put32(b, 22, 0); }},
      {"huge", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"pixels past the end", [](auto& b) { Put32(b, 22, 3); }},
      {"offset past the end", [](auto& b) { Put32(b, 10, 0xFFFFFFF0u); }},
      {"last row cut", [](auto& b) { b.pop_back(); }},
      {"headers cut", [](auto& b) { b.resize(53); }},
  };
  // Each case starts from a fresh file, so no spoil carries over into the next case.
  for (const auto& [name, spoil] : cases) {
    std::vector<std::uint8_t> file = ThreeByTwo(false);
    spoil(file);
    const render::PixelImage picture = render::DecodeBitmap(file);
    EXPECT_EQ(picture.width, 0) << name;
    EXPECT_EQ(picture.height, 0) << name;
  }
}

}  // namespace
