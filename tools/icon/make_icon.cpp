// make_icon <sprites.bmp> <scale> <output.png>: writes the program's icon, the character
// facing down enlarged `scale` times, as a PNG with a transparent background. The desktop
// icons kept in packaging/icons/ are its output for scales 1 and 2 (build target
// update_icons rewrites them); its outputs for scales 6 and 16 are the installed page's
// icons (tools/icon/CMakeLists.txt).

#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "render/Bitmap.h"
#include "tools/icon/CharacterIcon.h"
#include "tools/icon/PngFile.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icon <sprites.bmp> <scale> <output.png>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const render::PixelImage sheet = render::DecodeBitmap(file);
  if (sheet.pixels.empty()) {
    std::cerr << "make_icon: cannot read " << argv[1] << " as a 24-bit bitmap\n";
    return 1;
  }
  // A scale that is not a whole number stays 0, which makes no icon.
  int scale = 0;
  const std::string_view scaleText = argv[2];
  const auto [end, error] = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
  if (error != std::errc() || end != scaleText.data() + scaleText.size()) scale = 0;
  const icon::IconImage icon = icon::CharacterIcon(sheet, scale);
  if (icon.size == 0) {
    std::cerr << "make_icon: no icon at scale " << argv[2] << " from " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::uint8_t> png;
  try {
    png = icon::EncodePng(icon);
  } catch (const std::exception& error) {
    std::cerr << "make_icon: " << error.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) {
    std::cerr << "make_icon: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
