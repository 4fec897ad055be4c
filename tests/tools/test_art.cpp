// The pictures built into the program, as committed under assets/, and the text sources
// they are generated from.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/Design.h"
#include "render/Bitmap.h"
#include "render/Pictures.h"
#include "render/PixelImage.h"
#include "tools/art/ArtSource.h"

namespace {

using render::kBlack;
using render::kWhite;
using render::Pixel;
using render::PixelImage;
using render::Rgb;

// The tests rely on this cell size being 32: the sheet is 128 pixels wide, four cells across, and
// the expected offsets below (64 + 2, 96 + 5) follow from it.
constexpr int kCell = design::kSpriteCell;
constexpr std::array<const char*, 4> kFacingNames = {"up", "right", "down", "left"};

// If the file cannot be opened, the stream yields no characters and the result is empty. The size
// assertion in the format test then reports it, instead of reading past the end.
std::vector<std::uint8_t> ReadAsset(const std::string& name) {
  std::ifstream in(std::string(VARLO_ASSETS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian read with no bounds check: callers must make sure at + 3 is inside the vector. For
// example, bytes 36 00 00 00 at offset 10 give 54.
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The bytes are promoted to int before the shift, so bytes[at + 1] << 8 cannot overflow. The
  // cast only narrows the combined 16-bit value.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The picture as the program reads it.
PixelImage DecodeAsset(const std::string& name) {
  const std::vector<std::uint8_t> file = ReadAsset(name);
  PixelImage image = render::DecodeBitmap(file);
  // Width 0 counts as a decode failure. ADD_FAILURE does not stop the test, so the empty image is
  // still returned and later size or equality checks fail as well.
  if (image.width == 0) ADD_FAILURE() << name << " does not decode";
  return image;
}

// Expected header values for one committed asset; fileSize is the exact byte count the file must
// have.
struct AssetFormat {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  std::size_t fileSize;
};

TEST(ArtFiles, AreBottomUp24BitBitmapsOfTheirExactSize) {
  // The sizes follow from 3 bytes per pixel, rows padded to 4 bytes, and 54 header bytes. 128 * 3
  // = 384 bytes per row, times 129 rows plus 54, gives 49590; 16 * 3 * 16 + 54 gives 822.
  for (const AssetFormat& f :
       {AssetFormat{"sprites.bmp", 128, 129, 49590}, AssetFormat{"tile.bmp", 16, 16, 822}}) {
    SCOPED_TRACE(f.name);
    const std::vector<std::uint8_t> bytes = ReadAsset(f.name);
    // ASSERT, not EXPECT, because every read below indexes up to byte 53 and needs the file to be
    // long enough.
    ASSERT_EQ(bytes.size(), f.fileSize);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32(bytes, 2), f.fileSize);
    // Offsets 6 and 8 are the two reserved fields of the file header, which must be zero.
    EXPECT_EQ(U16(bytes, 6), 0);
    EXPECT_EQ(U16(bytes, 8), 0);
    EXPECT_EQ(U32(bytes, 10), 54u);  // pixel data straight after the two headers
    // 40 is the size of the info header that follows the 14-byte file header; 14 + 40 = 54 matches
    // the pixel offset checked above.
    EXPECT_EQ(U32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 18)), f.width);
    EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 22)), f.height);  // positive: bottom-up
    // One colour plane and 24 bits per pixel; compression 0 means the pixel data is stored
    // uncompressed.
    EXPECT_EQ(U16(bytes, 26), 1);
    EXPECT_EQ(U16(bytes, 28), 24);
    EXPECT_EQ(U32(bytes, 30), 0u);
    // The image-size field must count exactly the pixel bytes, that is, the whole file minus the
    // 54 header bytes.
    EXPECT_EQ(U32(bytes, 34), f.fileSize - 54);
    // Offsets 38 and 42 are the horizontal and vertical resolution fields; offsets 46 and 50 are
    // the palette counts, which stay zero because a 24-bit image has no palette.
    EXPECT_EQ(U32(bytes, 38), 3780u);
    EXPECT_EQ(U32(bytes, 42), 3780u);
    EXPECT_EQ(U32(bytes, 46), 0u);
    EXPECT_EQ(U32(bytes, 50), 0u);

    const PixelImage image = DecodeAsset(f.name);
    EXPECT_EQ(image.width, f.width);
    EXPECT_EQ(image.height, f.height);
  }
}

TEST(ArtFiles, AreThePicturesBuiltIntoTheProgram) {
  // The pictures compiled into the program must equal, pixel for pixel, what the decoder makes of
  // the committed files. Regenerating an asset without rebuilding the program's copy fails here.
  EXPECT_EQ(render::SpriteSheetPicture(), DecodeAsset("sprites.bmp"));
  EXPECT_EQ(render::GrassTilePicture(), DecodeAsset("tile.bmp"));
}

// Visits each of the eight cells: sprite at (64 * frame, 32 * facing), its silhouette
// one cell to the right.
template <typename Check>
void ForEachCell(Check check) {
  for (int facing = 0; facing < 4; ++facing) {
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(std::string(kFacingNames[static_cast<std::size_t>(facing)]) + " frame " +
                   std::to_string(frame));
      // left is frame * 2 * kCell, so frame 0 starts at x 0 and frame 1 at x 64; top is facing *
      // 32. Each silhouette sits at left + kCell.
      check(facing, frame, frame * 2 * kCell, facing * kCell);
    }
  }
}

TEST(SpriteSheet, SilhouettesAreWhiteExactlyWhereTheSpriteIsNotWhite) {
  const PixelImage sheet = DecodeAsset("sprites.bmp");
  ASSERT_EQ(sheet.width, 128);
  ForEachCell([&](int, int, int left, int top) {
    int mismatches = 0;
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        const Pixel sprite = sheet.at(left + x, top + y);
        const Pixel silhouette = sheet.at(left + kCell + x, top + y);
        // Counting mismatches instead of asserting each pixel keeps the output to one failure per
        // cell.
        if (silhouette != (sprite == kWhite ? kBlack : kWhite)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  });
}

TEST(SpriteSheet, EachSpriteHoldsACharacterClearOfItsCellEdges) {
  const PixelImage sheet = DecodeAsset("sprites.bmp");
  ASSERT_EQ(sheet.width, 128);
  ForEachCell([&](int, int, int left, int top) {
    int opaque = 0;
    // The bounds start inverted, so an empty cell leaves maxX at -1 and minX at kCell. Such a cell
    // is caught by the opaque count, not by the edge checks.
    int minX = kCell, minY = kCell, maxX = -1, maxY = -1;
    std::set<Pixel> colours;
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        const Pixel p = sheet.at(left + x, top + y);
        if (p == kWhite) continue;
        ++opaque;
        colours.insert(p);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    // A figure, not a stray pixel or two: a good part of the cell, in several colours.
    EXPECT_GE(opaque, 200);
    EXPECT_GE(colours.size(), 10u);
    // A pixel on the cell border would be cut off or bleed into the neighbouring cell.
    EXPECT_GT(minX, 0);
    EXPECT_GT(minY, 0);
    // Both maxima must be at most kCell - 2, so the last column and the last row of the cell stay
    // white.
    EXPECT_LT(maxX, kCell - 1);
    EXPECT_LT(maxY, kCell - 1);
  });
}

// Compares two kCell-square areas given by their top-left corners. There are no bounds checks, so
// callers must keep both squares inside the sheet.
int DifferingPixels(const PixelImage& sheet, int leftA, int topA, int leftB, int topB) {
  int differing = 0;
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (sheet.at(leftA + x, topA + y) != sheet.at(leftB + x, topB + y)) ++differing;
    }
  }
  return differing;
}

TEST(SpriteSheet, WalkFramesAndFacingsAreClearlyDifferent) {
  const PixelImage sheet = DecodeAsset("sprites.bmp");
  ASSERT_EQ(sheet.width, 128);
  for (int facing = 0; facing < 4; ++facing) {
    SCOPED_TRACE(kFacingNames[static_cast<std::size_t>(facing)]);
    // Legs and arms swap between the steps: well over a handful of pixels.
    EXPECT_GE(DifferingPixels(sheet, 0, facing * kCell, 2 * kCell, facing * kCell), 20);
    // Starting at facing + 1 compares each unordered pair of facings once, six pairs in all, using
    // frame 0 only.
    for (int other = facing + 1; other < 4; ++other) {
      SCOPED_TRACE(kFacingNames[static_cast<std::size_t>(other)]);
      EXPECT_GE(DifferingPixels(sheet, 0, facing * kCell, 0, other * kCell), 50);
    }
  }
}

TEST(SpriteSheet, RowBelowTheCellsIsAnEmptyCellRow) {
  const PixelImage sheet = DecodeAsset("sprites.bmp");
  ASSERT_EQ(sheet.height, 129);
  for (int x = 0; x < sheet.width; ++x) {
    SCOPED_TRACE(x);
    // For example, x 40 gives cell 1, which is odd and so a silhouette column (32-63 or 96-127).
    // There the extra row must be black; under sprite columns it must be white, as the silhouette
    // rule gives for an empty cell.
    const bool underSilhouette = (x / kCell) % 2 == 1;
    EXPECT_EQ(sheet.at(x, 128), underSilhouette ? kBlack : kWhite);
  }
}

TEST(GrassTile, UsesExactlyTheThreeGreens) {
  const PixelImage tile = DecodeAsset("tile.bmp");
  const std::vector<Pixel> pixels = tile.pixels;
  const std::set<Pixel> used(pixels.begin(), pixels.end());
  // Equality of the sets means no fourth colour may appear and each of the three must be used at
  // least once.
  EXPECT_EQ(used, (std::set<Pixel>{Rgb(80, 143, 63), Rgb(96, 160, 79), Rgb(127, 176, 79)}));
}

// --- The text sources ---

const char* const kPalette =
    "# test palette\n"
    "k 10 20 30  dark\n"
    "n 255 248 255 near white\n"
    "W 255 255 255 pure white\n"
    "g 1 2 3\n";

// Builds count lines of width fill characters, each ending in a newline. Rows(16, 16, 'g') is a
// valid tile.
std::string Rows(int count, int width, char fill) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += std::string(static_cast<std::size_t>(width), fill) + "\n";
  return rows;
}

// Sprite sources with every cell drawn and empty, except the named cell and row, which
// is replaced by `row`. With `leftMirrored`, the left cells mirror the right ones.
std::string Sprites(const std::string& cell = "", int rowIndex = 0, const std::string& row = "",
                    bool leftMirrored = false) {
  std::string text = "# sprites\n";
  for (const char* facing : kFacingNames) {
    for (int frame = 0; frame < 2; ++frame) {
      const std::string name = std::string(facing) + " " + std::to_string(frame);
      if (leftMirrored && std::string(facing) == "left") {
        text += "cell " + name + " mirror right " + std::to_string(frame) + "\n";
        continue;
      }
      text += "\ncell " + name + "\n";
      for (int y = 0; y < kCell; ++y) {
        text += (name == cell && y == rowIndex ? row : std::string(kCell, '.')) + "\n";
      }
    }
  }
  return text;
}

TEST(ArtSource, BuildsSpritesWithDerivedSilhouettesAndMirroredCells) {
  const art::Palette palette = art::ParsePalette(kPalette, "palette.txt");
  // right 1, row 5: a dark pixel at x 2 and a near-white at x 3.
  const std::string row = "..kn" + std::string(kCell - 4, '.');
  const PixelImage sheet = art::ParseSpriteSheet(Sprites("right 1", 5, row, true), palette, "sprites.txt");
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 129);

  const Pixel dark = Rgb(10, 20, 30);
  const Pixel nearWhite = Rgb(255, 248, 255);
  std::vector<std::array<int, 3>> expected = {// x, y, colour index (1 dark, 2 near white)
                                              {64 + 2, 32 + 5, 1},
                                              {64 + 3, 32 + 5, 2},
                                              {64 + 31 - 2, 96 + 5, 1},  // left 1: mirrored
                                              {64 + 31 - 3, 96 + 5, 2}};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Only sprite columns (x 0-31 and 64-95) are walked; each silhouette pixel is checked at x +
      // kCell in the same pass.
      if ((x / kCell) % 2 == 1) continue;  // sprite columns only
      Pixel want = kWhite;
      for (const auto& [ex, ey, colour] : expected) {
        if (ex == x && ey == y) want = colour == 1 ? dark : nearWhite;
      }
      ASSERT_EQ(sheet.at(x, y), want) << "sprite pixel " << x << "," << y;
      // The near-white pixel must make the silhouette white, like the dark one. Only pure white
      // counts as empty.
      ASSERT_EQ(sheet.at(x + kCell, y), want == kWhite ? kBlack : kWhite)
          << "silhouette pixel " << x + kCell << "," << y;
    }
  }
}

TEST(ArtSource, ReadsTheTileAndAcceptsCrlfLineEnds) {
  const art::Palette palette = art::ParsePalette(kPalette, "palette.txt");
  std::string text = "# tile\r\n";
  // Each row is 15 'k' plus one more character: 'W' on row 7 and 'g' elsewhere. The "\r\n" endings
  // must not add a column.
  for (int y = 0; y < 16; ++y) text += std::string(15, 'k') + (y == 7 ? "W" : "g") + "\r\n";
  const PixelImage tile = art::ParseTile(text, palette, "tile.txt");
  ASSERT_EQ(tile.width, 16);
  ASSERT_EQ(tile.height, 16);
  EXPECT_EQ(tile.at(0, 0), Rgb(10, 20, 30));
  EXPECT_EQ(tile.at(15, 0), Rgb(1, 2, 3));
  EXPECT_EQ(tile.at(15, 7), kWhite);  // the tile is opaque: white is just a colour there
}

struct BadSource {
  const char* what;
  std::string palette;
  std::string sprites;
  std::string tile;
  std::string message;  // expected within the error
};

// Parses all three sources and returns the error message, or "" if they were accepted.
std::string ErrorFrom(const BadSource& source) {
  // Parsing runs in order palette, sprites, tile, so the first error thrown hides any later one.
  // Only ArtError is caught; any other exception escapes and fails the test.
  try {
    const art::Palette palette = art::ParsePalette(source.palette, "palette.txt");
    art::ParseSpriteSheet(source.sprites, palette, "sprites.txt");
    art::ParseTile(source.tile, palette, "tile.txt");
  } catch (const art::ArtError& error) {
    return error.what();
  }
  // An accepted source gives an empty result, in which no non-empty expected message can be found,
  // so the case fails.
  return "";
}

TEST(ArtSource, RejectsMalformedSourcesWithAMessageNamingThePlace) {
  // Valid defaults, so in each case only the source under test is malformed.
  const std::string tile = Rows(16, 16, 'g');
  const std::string sprites = Sprites();
  // Line numbers in sprites: line 1 comment, 2 blank, 3 "cell up 0", rows from line 4.
  const std::string dots(kCell, '.');
  const std::vector<BadSource> cases = {
      {"palette line too short", "k 1 2\n", sprites, tile, "palette.txt:1: expected"},
      {"palette component out of range", "# c\nk 1 256 3\n", sprites, tile,
       "palette.txt:2: colour components must be whole numbers from 0 to 255, not '256'"},
      {"palette component not a number", "k 1 2x 3\n", sprites, tile, "not '2x'"},
      {"palette character twice", "k 1 2 3\nk 4 5 6\n", sprites, tile, "palette.txt:2: 'k' is defined twice"},
      {"palette claims the background", ". 1 2 3\n", sprites, tile, "palette.txt:1: '.' is reserved"},
      {"palette key longer than one character", "kk 1 2 3\n", sprites, tile, "palette.txt:1:"},
      {"sprite row too short", kPalette, Sprites("up 0", 0, dots.substr(1)), tile,
       "sprites.txt:4: row 1 of cell up 0 is 31 characters wide; it needs 32"},
      {"sprite row too long", kPalette, Sprites("down 1", 31, dots + "."), tile,
       "row 32 of cell down 1 is 33 characters wide"},
      {"unknown sprite character", kPalette, Sprites("up 0", 2, "..q" + dots.substr(3)), tile,
       "sprites.txt:6: column 3: 'q' is not in the palette"},
      {"pure white inside a character", kPalette, Sprites("right 0", 0, "W" + dots.substr(1)), tile,
       "column 1: 'W' is pure white"},
      {"cell cut short", kPalette, "cell up 0\n" + Rows(31, kCell, '.'), tile,
       "sprites.txt:1: cell up 0 has 31 rows; it needs 32"},
      {"a cell missing", kPalette, sprites.substr(0, sprites.rfind("\ncell")), tile,
       "sprites.txt: cell left 1 is missing"},
      {"a cell given twice", kPalette, sprites + "cell up 0 mirror right 0\n", tile,
       "cell up 0 was already given on line 3"},
      {"unknown facing", kPalette, "cell north 0\n" + Rows(kCell, kCell, '.'), tile,
       "sprites.txt:1: expected 'cell <facing> <frame>'"},
      {"frame out of range", kPalette, "cell up 2\n" + Rows(kCell, kCell, '.'), tile,
       "sprites.txt:1: expected 'cell <facing> <frame>'"},
      {"extra row after a cell", kPalette, "cell up 0\n" + Rows(kCell + 1, kCell, '.'), tile,
       "sprites.txt:34: expected 'cell"},
      {"tile row too wide", kPalette, sprites, Rows(15, 16, 'g') + std::string(17, 'g') + "\n",
       "tile.txt:16: row 16 is 17 characters wide; it needs 16"},
      {"tile short of rows", kPalette, sprites, "# t\n" + Rows(15, 16, 'g'),
       "tile.txt:16: the tile has 15 rows; it needs 16"},
      {"tile with too many rows", kPalette, sprites, Rows(17, 16, 'g'),
       "tile.txt:17: the tile has more than 16 rows"},
      {"background in the tile", kPalette, sprites, "g..............g\n" + Rows(15, 16, 'g'),
       "tile.txt:1: column 2: '.' is not in the palette (this picture has no background)"},
  };
  for (const BadSource& source : cases) {
    SCOPED_TRACE(source.what);
    const std::string error = ErrorFrom(source);
    // The expected text only has to appear somewhere in the message, so a message can carry more
    // detail without breaking the case.
    EXPECT_NE(error.find(source.message), std::string::npos) << "got: " << error;
  }
}

TEST(ArtSource, MirrorsOnlyCellsThatAreDrawn) {
  const art::Palette palette = art::ParsePalette(kPalette, "palette.txt");
  // right 0 mirrors left 0, which itself mirrors right 0: neither is drawn.
  std::string text = Sprites("", 0, "", true);
  const std::size_t right0 = text.find("\ncell right 0\n");
  const std::size_t right1 = text.find("\ncell right 1\n");
  ASSERT_NE(right0, std::string::npos);
  // right1 - right0 covers the whole drawn right 0 cell. Replacing it makes right 0 mirror left 0,
  // while left 0, from leftMirrored, mirrors right 0. The trailing newline keeps right 1's header
  // on a line of its own.
  text.replace(right0, right1 - right0, "\ncell right 0 mirror left 0\n");
  try {
    art::ParseSpriteSheet(text, palette, "sprites.txt");
    FAIL() << "a mirror of a mirror was accepted";
  } catch (const art::ArtError& error) {
    EXPECT_NE(std::string(error.what()).find("mirrors left 0, which is not a drawn cell"), std::string::npos)
        << error.what();
  }
}

}  // namespace
