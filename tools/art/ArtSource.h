#pragma once
// The program's pictures kept as text: a palette and pixel maps, turned into images.
//
// palette.txt  One colour per line: a single character, then red, green and blue
//              (0-255), then an optional name. '.' is not a colour: in the sprite maps
//              it marks the pure white background that the sheet treats as transparent.
// sprites.txt  Eight cells, each introduced by "cell <facing> <frame>" (facing: up,
//              right, down or left; frame: 0 or 1) and followed by 32 rows of 32
//              characters. A cell may instead be declared as
//              "cell <facing> <frame> mirror <facing> <frame>", the left-right mirror of
//              a drawn cell, and then has no rows.
// tile.txt     16 rows of 16 palette characters (no background: the tile is opaque).
//
// In every file, blank lines and lines starting with '#' are ignored (outside the rows
// of a cell, where every line is a row).

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/Design.h"
#include "render/PixelImage.h"

namespace art {

// A source that cannot be turned into a picture. The message names the file and line.
class ArtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Palette = std::map<char, render::Pixel>;

inline constexpr char kBackground = '.';

// `name` only labels error messages. Each throws ArtError on a malformed source.
Palette ParsePalette(std::string_view text, const std::string& name);

// Builds the whole sheet: sprite cells from the maps, and beside each its silhouette,
// pure white wherever the sprite is not pure white and pure black elsewhere. A palette
// colour that is pure white is refused inside a character, since it would vanish.
render::PixelImage ParseSpriteSheet(std::string_view text, const Palette& palette, const std::string& name);

render::PixelImage ParseTile(std::string_view text, const Palette& palette, const std::string& name);

struct Art {
  render::PixelImage sheet;
  render::PixelImage tile;
};

// Reads palette.txt, sprites.txt and tile.txt from `sourceDir`.
Art LoadArt(const std::filesystem::path& sourceDir);

}  // namespace art
