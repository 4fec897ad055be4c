/*
 * Turns the text sources of the game's art into pixel images: a palette maps one character to a
 * colour, and a sprite sheet and a tile are drawn as character grids looked up in that palette, so
 * LoadArt must parse the palette before the other two. The sheet is built in two passes: first
 * every cell header is read, with its rows or its mirror reference, into one slot per facing and
 * frame; then the slots are laid out, with mirrors resolved, each sprite drawn beside a silhouette
 * made from it. Every refusal is an ArtError, usually "name:line: message", and the line numbers
 * are those of the source file.
 */
#include "tools/art/ArtSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace art {
namespace {

using render::Pixel;
using render::PixelImage;

// Index order gives each facing's number, up 0 to left 3, which is also the sheet row band the
// facing is drawn in.
constexpr std::array<std::string_view, design::kFacings> kFacingNames = {"up", "right", "down", "left"};

// The text split into lines, numbered from 1, with any '\r' of CRLF files removed.
struct Line {
  int number;
  std::string_view text;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only the one '\r' just before the newline is removed, so a file with CRLF endings gives the
    // same widths as one with LF endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({number++, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// An empty or blank line passes the first test, so front() is reached only on a line with a
// character. A '#' counts only in the first column: "  # x" is not ignored.
bool IsIgnored(std::string_view line) {
  return std::all_of(line.begin(), line.end(), IsSpace) || line.front() == '#';
}

// Runs of spaces and tabs count as one separator, so "  a\t b " gives "a" and "b"; the words are
// views into the line and live only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsSpace(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Reports the line number, so callers give the line of the header or the row at fault.
[[noreturn]] void Fail(const std::string& name, int line, const std::string& message) {
  throw ArtError(name + ":" + std::to_string(line) + ": " + message);
}

std::string Quoted(char c) { return std::string("'") + c + "'"; }

// Base 10 with the whole word used: "12x", "+3", and values too large for int all give nullopt,
// while "-3" parses and is left to the callers' range checks.
std::optional<int> ParseInt(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Looks up one map character. `background` is the colour '.' stands for, if the map
// has a background at all.
Pixel ColourAt(char c, const Palette& palette, std::optional<Pixel> background, const std::string& name,
               int line, int column) {
  // A sprite passes white as its background, and a tile passes none. ParsePalette refuses
  // kBackground as a palette character, so in a tile it always fails, and the hint explains why.
  if (c == kBackground && background) return *background;
  const auto found = palette.find(c);
  if (found == palette.end()) {
    // Columns are reported from 1, so the first character of a row is column 1.
    Fail(name, line,
         "column " + std::to_string(column + 1) + ": " + Quoted(c) + " is not in the palette" +
             (c == kBackground ? " (this picture has no background)" : ""));
  }
  return found->second;
}

struct Cell {
  int facing = 0;
  int frame = 0;
};

// Parses "<facing> <frame>" from two words.
std::optional<Cell> ParseCell(std::string_view facingWord, std::string_view frameWord) {
  // "down 1" gives Cell{2, 1}. The frame must lie in 0 to kWalkFrames−1, and an unknown facing
  // word fails the same way as a bad frame.
  const auto facing = std::find(kFacingNames.begin(), kFacingNames.end(), facingWord);
  const std::optional<int> frame = ParseInt(frameWord);
  if (facing == kFacingNames.end() || !frame || *frame < 0 || *frame >= design::kWalkFrames)
    return std::nullopt;
  return Cell{static_cast<int>(facing - kFacingNames.begin()), *frame};
}

std::string CellName(Cell cell) {
  return std::string(kFacingNames[static_cast<std::size_t>(cell.facing)]) + " " + std::to_string(cell.frame);
}

// What a sprites.txt header declared for one cell.
struct CellSource {
  int headerLine = 0;
  std::vector<Pixel> pixels;  // design::kSpriteCell * design::kSpriteCell, rows top first; empty for a mirror
  std::optional<Cell> mirrorOf;
};

}  // namespace

// Extra words after blue are allowed and unused, so a colour name may contain spaces: "r 200 30 30
// dark red" is accepted.
Palette ParsePalette(std::string_view text, const std::string& name) {
  Palette palette;
  for (const Line& line : SplitLines(text)) {
    if (IsIgnored(line.text)) continue;
    const std::vector<std::string_view> words = Words(line.text);
    // The character must stand alone as the first word, so "ab 1 2 3" is refused here.
    if (words.size() < 4 || words[0].size() != 1) {
      Fail(name, line.number, "expected '<character> <red> <green> <blue> [name]'");
    }
    const char c = words[0][0];
    if (c == kBackground) {
      Fail(name, line.number, Quoted(c) + " is reserved for the sprite background");
    }
    // The range '!' to '~' is printable ASCII without the space, which could not be told apart
    // from a separator.
    if (c < '!' || c > '~') Fail(name, line.number, "palette characters must be printable ASCII");
    std::array<int, 3> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const std::optional<int> value = ParseInt(words[i + 1]);
      if (!value || *value < 0 || *value > 255) {
        Fail(
            name, line.number,
            "colour components must be whole numbers from 0 to 255, not '" + std::string(words[i + 1]) + "'");
      }
      rgb[i] = *value;
    }
    const Pixel colour = render::Rgb(static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                     static_cast<std::uint8_t>(rgb[2]));
    // emplace keeps the first definition and reports false for a repeat, which turns it into an
    // error rather than an overwrite.
    if (!palette.emplace(c, colour).second) Fail(name, line.number, Quoted(c) + " is defined twice");
  }
  return palette;
}

PixelImage ParseSpriteSheet(std::string_view text, const Palette& palette, const std::string& name) {
  const std::vector<Line> lines = SplitLines(text);
  // One optional slot per facing and frame, filled in file order, so the order of cells in the
  // file is free and a repeat can be detected.
  std::array<std::optional<CellSource>, design::kFacings * design::kWalkFrames> cells;
  const auto slot = [&](Cell cell) -> std::optional<CellSource>& {
    return cells[static_cast<std::size_t>(cell.facing * design::kWalkFrames + cell.frame)];
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& header = lines[i];
    if (IsIgnored(header.text)) continue;
    const std::vector<std::string_view> words = Words(header.text);
    std::optional<Cell> cell;
    if (words.size() >= 3 && words[0] == "cell") cell = ParseCell(words[1], words[2]);
    // A header has exactly 3 words, or 6 for a mirror. A stray extra row after a cell is read here
    // as a header and fails, which is why the message also states the row count.
    if (!cell || (words.size() != 3 && words.size() != 6)) {
      Fail(name, header.number,
           "expected 'cell <facing> <frame>' or 'cell <facing> <frame> mirror <facing> <frame>' "
           "(facing up, right, down or left; frame 0 or 1); a cell has exactly " +
               std::to_string(design::kSpriteCell) + " rows");
    }
    // The earlier header's line is named, taken from the slot's recorded headerLine.
    if (slot(*cell)) {
      Fail(name, header.number,
           "cell " + CellName(*cell) + " was already given on line " +
               std::to_string(slot(*cell)->headerLine));
    }
    CellSource source;
    source.headerLine = header.number;
    // A mirror line has no rows of its own; whether its target is a drawn cell is only checked
    // when the sheet is laid out, so the target may come later in the file.
    if (words.size() == 6) {
      source.mirrorOf = words[3] == "mirror" ? ParseCell(words[4], words[5]) : std::nullopt;
      if (!source.mirrorOf) Fail(name, header.number, "expected 'mirror <facing> <frame>' after the cell");
      slot(*cell) = std::move(source);
      continue;
    }

    source.pixels.reserve(design::kSpriteCell * design::kSpriteCell);
    // The kSpriteCell lines after the header are taken as rows as they are, with no IsIgnored
    // check, so a blank or '#' line inside a cell counts as a row.
    for (int y = 0; y < design::kSpriteCell; ++y) {
      if (++i >= lines.size()) {
        Fail(name, header.number,
             "cell " + CellName(*cell) + " has " + std::to_string(y) + " rows; it needs " +
                 std::to_string(design::kSpriteCell));
      }
      const Line& row = lines[i];
      // The width counts every character, so trailing spaces make a row too wide.
      if (row.text.size() != design::kSpriteCell) {
        Fail(name, row.number,
             "row " + std::to_string(y + 1) + " of cell " + CellName(*cell) + " is " +
                 std::to_string(row.text.size()) + " characters wide; it needs " +
                 std::to_string(design::kSpriteCell));
      }
      for (int x = 0; x < design::kSpriteCell; ++x) {
        const char c = row.text[static_cast<std::size_t>(x)];
        // White stands in for the background character, so the background comes out white in the
        // sprite.
        const Pixel colour = ColourAt(c, palette, render::kWhite, name, row.number, x);
        // Pure white marks transparency in the sheet, since the silhouette turns every white pixel
        // black. A drawn palette colour equal to white would therefore vanish, so it is refused.
        if (c != kBackground && colour == render::kWhite) {
          Fail(name, row.number,
               "column " + std::to_string(x + 1) + ": " + Quoted(c) +
                   " is pure white, which the sheet reads as transparent; use a near-white "
                   "inside the character and '.' for the background");
        }
        source.pixels.push_back(colour);
      }
    }
    slot(*cell) = std::move(source);
  }

  // Any area the loops below do not cover stays white.
  PixelImage sheet(design::kSheetWidth, design::kSheetHeight, render::kWhite);
  for (int facing = 0; facing < design::kFacings; ++facing) {
    for (int frame = 0; frame < design::kWalkFrames; ++frame) {
      const Cell cell{facing, frame};
      const std::optional<CellSource>& source = slot(cell);
      // No line number is given, since a missing cell has no line in the file.
      if (!source) throw ArtError(name + ": cell " + CellName(cell) + " is missing");
      const std::vector<Pixel>* pixels = &source->pixels;
      bool mirrored = false;
      if (source->mirrorOf) {
        const std::optional<CellSource>& original = slot(*source->mirrorOf);
        // A mirror must point at a drawn cell. This also refuses a mirror of a mirror and a cell
        // that mirrors itself, whose own slot has mirrorOf set.
        if (!original || original->mirrorOf) {
          Fail(name, source->headerLine,
               "cell " + CellName(cell) + " mirrors " + CellName(*source->mirrorOf) +
                   ", which is not a drawn cell");
        }
        pixels = &original->pixels;
        mirrored = true;
      }
      // Each frame takes two cell widths, the sprite and then its silhouette, and each facing
      // takes one cell height. For example, facing 2 and frame 1 put the sprite at columns 2c to
      // 3c−1 and its silhouette at 3c to 4c−1, in rows 2c to 3c−1, where c is kSpriteCell.
      const int spriteX = frame * 2 * design::kSpriteCell;
      const int silhouetteX = spriteX + design::kSpriteCell;
      const int top = facing * design::kSpriteCell;
      for (int y = 0; y < design::kSpriteCell; ++y) {
        for (int x = 0; x < design::kSpriteCell; ++x) {
          // A mirror reads its source row right to left, so column x takes the original's column
          // kSpriteCell−1−x.
          const int fromX = mirrored ? design::kSpriteCell - 1 - x : x;
          const Pixel colour = (*pixels)[static_cast<std::size_t>(y * design::kSpriteCell + fromX)];
          sheet.at(spriteX + x, top + y) = colour;
          // The silhouette is the sprite's mask: black where the sprite is white, white wherever a
          // colour is drawn.
          sheet.at(silhouetteX + x, top + y) = colour == render::kWhite ? render::kBlack : render::kWhite;
        }
      }
    }
  }
  // The last row lies below every cell and is never drawn. It holds an empty cell row:
  // white under the sprites and black under the silhouettes, so sprite and silhouette
  // columns agree on it like on every other row.
  for (int x = 0; x < design::kSheetWidth; ++x) {
    // The columns of odd blocks of kSpriteCell are silhouette columns. For example, block 1,
    // columns c to 2c−1, lies under the first silhouette.
    const bool underSilhouette = (x / design::kSpriteCell) % 2 == 1;
    sheet.at(x, design::kSheetHeight - 1) = underSilhouette ? render::kBlack : render::kWhite;
  }
  return sheet;
}

// Unlike sprite rows, tile rows may be separated by blank and '#' lines, since every row is
// checked with IsIgnored.
PixelImage ParseTile(std::string_view text, const Palette& palette, const std::string& name) {
  // The tile starts black, but every pixel is overwritten, since exactly kTileSize full rows are
  // required.
  PixelImage tile(design::kTileSize, design::kTileSize, render::kBlack);
  int y = 0;
  int lastLine = 0;
  for (const Line& line : SplitLines(text)) {
    if (IsIgnored(line.text)) continue;
    lastLine = line.number;
    // An extra row is refused at its own line, before its width is checked.
    if (y == design::kTileSize)
      Fail(name, line.number, "the tile has more than " + std::to_string(design::kTileSize) + " rows");
    if (line.text.size() != design::kTileSize) {
      Fail(name, line.number,
           "row " + std::to_string(y + 1) + " is " + std::to_string(line.text.size()) +
               " characters wide; it needs " + std::to_string(design::kTileSize));
    }
    for (int x = 0; x < design::kTileSize; ++x) {
      tile.at(x, y) =
          ColourAt(line.text[static_cast<std::size_t>(x)], palette, std::nullopt, name, line.number, x);
    }
    ++y;
  }
  if (y != design::kTileSize) {
    const std::string message =
        "the tile has " + std::to_string(y) + " rows; it needs " + std::to_string(design::kTileSize);
    // A file with no rows at all has no line to name, so only the file name is given.
    if (lastLine == 0) throw ArtError(name + ": " + message);
    Fail(name, lastLine, message);
  }
  return tile;
}

namespace {

std::string ReadText(const std::filesystem::path& path) {
  // The file is opened in binary mode, so a '\r' reaches SplitLines, which strips it the same way
  // on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ArtError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Each parser gets the file's path as its name, so errors begin with the path of the file at
// fault.
Art LoadArt(const std::filesystem::path& sourceDir) {
  const std::filesystem::path palettePath = sourceDir / "palette.txt";
  const std::filesystem::path spritesPath = sourceDir / "sprites.txt";
  const std::filesystem::path tilePath = sourceDir / "tile.txt";
  const Palette palette = ParsePalette(ReadText(palettePath), palettePath.string());
  Art art;
  art.sheet = ParseSpriteSheet(ReadText(spritesPath), palette, spritesPath.string());
  art.tile = ParseTile(ReadText(tilePath), palette, tilePath.string());
  return art;
}

}  // namespace art
