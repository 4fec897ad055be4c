// make_art <source-dir> <output-dir>
//
// Turns the text pixel maps in <source-dir> (palette.txt, sprites.txt, tile.txt) into
// the program's bitmaps <output-dir>/sprites.bmp and <output-dir>/tile.bmp. Nothing is
// written unless every source is well formed.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "tools/art/ArtSource.h"
#include "tools/art/BmpWriter.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw art::ArtError("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_art <source-dir> <output-dir>\n";
    return 2;
  }
  try {
    const art::Art pictures = art::LoadArt(argv[1]);
    const std::filesystem::path outputDir = argv[2];
    std::filesystem::create_directories(outputDir);
    WriteFile(outputDir / "sprites.bmp", art::EncodeBmp24(pictures.sheet));
    WriteFile(outputDir / "tile.bmp", art::EncodeBmp24(pictures.tile));
  } catch (const std::exception& error) {
    std::cerr << "make_art: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
