// Bit-block transfer: the three raster operations, clipping to both images, overlapping
// transfers within one image, and handles or operations that name nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "render/BitBlt.h"
#include "support/Surfaces.h"

namespace {

using render::BitBlt;
using render::Pixel;
using render::PixelImage;
using render::Rgb;

// Two-colour pixels whose channels make the OR and AND results easy to work out by hand; kY and kM
// have mixed bits in every channel so both operations change each one.
constexpr Pixel kR = Rgb(0xFF, 0x00, 0x00), kG = Rgb(0x00, 0xFF, 0x00), kB = Rgb(0x00, 0x00, 0xFF),
                kW = render::kWhite, kK = render::kBlack, kY = Rgb(0xF0, 0xC0, 0x30),
                kM = Rgb(0x5A, 0x3C, 0x96);

TEST(BitBlt, RasterOperationsActPerChannel) {
  struct Case {
    std::uint32_t operation;
    std::vector<Pixel> expected;
  };
  // Pixels are listed row by row, so index y * 2 + x in these 2 x 2 images.
  const std::vector<Pixel> destination = {kR, kG, kY, kM};
  const std::vector<Pixel> source = {kG, kW, kK, kY};
  // Worked for the fourth pixel, kM under kY: OR gives 0x5A|0xF0 = 0xFA, 0x3C|0xC0 = 0xFC,
  // 0x96|0x30 = 0xB6, and AND gives 0x50, 0x00, 0x10, each channel on its own.
  const Case cases[] = {
      {render::SRCCOPY, {kG, kW, kK, kY}},
      {render::SRCPAINT, {Rgb(0xFF, 0xFF, 0x00), kW, kY, Rgb(0xFA, 0xFC, 0xB6)}},
      {render::SRCAND, {kK, kG, kK, Rgb(0x50, 0x00, 0x10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    TestSurface to(2, 2, destination);
    TestSurface from(2, 2, source);
    // A nonzero return means the transfer was carried out; the failure cases further down expect
    // 0.
    EXPECT_NE(BitBlt(to.handle, 0, 0, 2, 2, from.handle, 0, 0, c.operation), 0);
    EXPECT_EQ(to.image.pixels, c.expected);
    // The source must come through every operation untouched.
    EXPECT_EQ(from.image.pixels, source);
  }
}

// Black must act as the identity for OR and white as the identity for AND, while OR with white
// saturates every pixel to white.
TEST(BitBlt, MaskIdentities) {
  const std::vector<Pixel> field = {kR, kG, kY, kM};
  TestSurface black(2, 2, kK), white(2, 2, kW);
  TestSurface orBlack(2, 2, field), andWhite(2, 2, field), orWhite(2, 2, field);
  BitBlt(orBlack.handle, 0, 0, 2, 2, black.handle, 0, 0, render::SRCPAINT);
  BitBlt(andWhite.handle, 0, 0, 2, 2, white.handle, 0, 0, render::SRCAND);
  BitBlt(orWhite.handle, 0, 0, 2, 2, white.handle, 0, 0, render::SRCPAINT);
  EXPECT_EQ(orBlack.image.pixels, field);
  EXPECT_EQ(andWhite.image.pixels, field);
  EXPECT_EQ(orWhite.image.pixels, std::vector<Pixel>(4, kW));
}

// Independent model of a transfer: every rectangle pixel whose destination and source
// both lie inside their images, computed from a snapshot of the source.
void ModelTransfer(PixelImage& to, const PixelImage& fromSnapshot, long long x, long long y, long long w,
                   long long h, long long sx, long long sy, std::uint32_t op) {
  // Only the offsets that land inside the destination can matter; walking just those
  // keeps absurd rectangles cheap.
  for (long long j = std::max(0LL, -y); j < std::min(h, to.height - y); ++j) {
    // The bounds take in only offsets that land in the destination, with long long so that INT_MIN
    // or INT_MAX arguments cannot overflow. For example, x = -2, w = 4 on a width of 5 gives i
    // from 2 to 3, that is, destination columns 0 and 1.
    for (long long i = std::max(0LL, -x); i < std::min(w, to.width - x); ++i) {
      const long long dx = x + i, dy = y + j, fx = sx + i, fy = sy + j;
      if (dx < 0 || dy < 0 || dx >= to.width || dy >= to.height) continue;
      // A pixel whose source lies outside the source image is skipped: the destination keeps its
      // old value rather than receiving anything.
      if (fx < 0 || fy < 0 || fx >= fromSnapshot.width || fy >= fromSnapshot.height) continue;
      Pixel& d = to.at(static_cast<int>(dx), static_cast<int>(dy));
      const Pixel s = fromSnapshot.at(static_cast<int>(fx), static_cast<int>(fy));
      // Any operation other than the two named falls through to AND; the tests pass only the three
      // supported ones.
      d = op == render::SRCCOPY ? s : op == render::SRCPAINT ? (d | s) : (d & s);
    }
  }
}

// Each position adds 0x010305 times its row-major index to the base; for instance, (1, 2) in a
// width-5 image adds 11 * 0x010305 = 0x0B2137. Neighbouring pixels therefore differ, and a pixel
// moved to the wrong place shows up.
PixelImage Numbered(int width, int height, Pixel base) {
  PixelImage image(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = base + static_cast<Pixel>((y * width + x) * 0x010305);
  }
  return image;
}

TEST(BitBlt, ClippedToBothImagesAtEveryEdge) {
  struct Rect {
    const char* name;
    int x, y, w, h, sx, sy;
  };
  // The INT_MIN and INT_MAX rows check that the implementation clips without overflowing when it
  // adds a coordinate to a size.
  const Rect rects[] = {
      {"inside", 1, 1, 2, 2, 0, 0},
      {"past the right edge", 3, 0, 4, 2, 0, 0},
      {"past the bottom edge", 0, 2, 2, 5, 1, 0},
      {"off the left edge", -2, 0, 4, 3, 0, 0},
      {"off the top edge", 1, -2, 2, 4, 0, 0},
      {"source off its left and top", 0, 0, 4, 3, -1, -2},
      {"source past its right and bottom", 0, 0, 5, 5, 3, 2},
      {"covering everything", -10, -10, 40, 40, -9, -10},
      {"entirely outside", 5, 5, 3, 3, 0, 0},
      {"source entirely outside", 0, 0, 3, 3, 9, 9},
      {"zero width", 0, 0, 0, 3, 0, 0},
      {"negative height", 0, 0, 3, -2, 0, 0},
      {"huge", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
      {"huge far end", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0},
      {"huge source offset", 0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MIN},
      {"minimal sizes", 0, 0, INT_MIN, INT_MIN, 0, 0},
  };
  for (const std::uint32_t op : {render::SRCCOPY, render::SRCPAINT, render::SRCAND}) {
    for (const Rect& r : rects) {
      SCOPED_TRACE(testing::Message() << r.name << " op " << op);
      TestSurface to(5, 4), from(4, 3);
      to.image = Numbered(5, 4, Rgb(0x10, 0x20, 0x30));
      from.image = Numbered(4, 3, Rgb(0x81, 0x42, 0x24));
      PixelImage expected = to.image;
      ModelTransfer(expected, from.image, r.x, r.y, r.w, r.h, r.sx, r.sy, op);
      // Even transfers that change nothing, such as ones entirely outside or with zero or negative
      // sizes, still count as success.
      EXPECT_NE(BitBlt(to.handle, r.x, r.y, r.w, r.h, from.handle, r.sx, r.sy, op), 0);
      EXPECT_EQ(to.image, expected);
    }
  }
}

TEST(BitBlt, PartlyOutsideChangesOnlyThePixelsInside) {
  // A 2 x 2 block placed at (2, 1) on a 3 x 3 image: only column 2, rows 1 and 2, change.
  TestSurface to(3, 3, std::vector<Pixel>(9, kK));
  TestSurface from(2, 2, std::vector<Pixel>{kR, kG, kB, kY});
  // kR and kB land at (2, 1) and (2, 2); kG and kY would fall at column 3 and are dropped.
  BitBlt(to.handle, 2, 1, 2, 2, from.handle, 0, 0, render::SRCCOPY);
  EXPECT_EQ(to.image.pixels, (std::vector<Pixel>{kK, kK, kK,  //
                                                 kK, kK, kR,  //
                                                 kK, kK, kB}));
}

TEST(BitBlt, OverlappingTransfersWithinOneImageReadTheSourceAsItWas) {
  struct Shift {
    // The fields are in a different order from BitBlt's arguments: destination, then source, then
    // size.
    int x, y, sx, sy, w, h;
  };
  // In the first entry the source is one column left of the destination, so an implementation that
  // copied left to right would reread pixels it had already overwritten. The last entry is larger
  // than the image and is clipped.
  const Shift shifts[] = {{1, 0, 0, 0, 5, 4},
                          {0, 0, 1, 0, 5, 4},
                          {0, 1, 0, 0, 5, 4},
                          {0, 0, 0, 1, 5, 4},
                          {1, 1, 0, 0, 5, 4},
                          {0, 0, 2, 1, 5, 4},
                          // whole rows, up and down: the rectangle is one run of memory
                          {0, 2, 0, 0, 6, 3},
                          {0, 0, 0, 1, 6, 4},
                          {0, 1, 0, 0, 9, 9}};
  for (const std::uint32_t op : {render::SRCCOPY, render::SRCPAINT, render::SRCAND}) {
    for (const Shift& s : shifts) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " at " << s.x << "," << s.y << " from " << s.sx
                                      << "," << s.sy << " op " << op);
      TestSurface image(6, 5);
      image.image = Numbered(6, 5, Rgb(0x33, 0x99, 0x0F));
      PixelImage expected = image.image;
      // The expected image is a copy, so the model reads the untouched original as its source.
      ModelTransfer(expected, image.image, s.x, s.y, s.w, s.h, s.sx, s.sy, op);
      BitBlt(image.handle, s.x, s.y, s.w, s.h, image.handle, s.sx, s.sy, op);
      EXPECT_EQ(image.image, expected);
    }
  }
}

TEST(BitBlt, RandomRectanglesMatchTheModel) {
  // A fixed seed makes any failing round repeat exactly.
  std::mt19937 random(20261213);
  // Coordinates reach well past the images on both sides, and sizes include negative and zero
  // values as well as ones larger than either image.
  std::uniform_int_distribution<int> coordinate(-40, 40), size(-5, 60), pick(0, 2);
  const std::uint32_t ops[] = {render::SRCCOPY, render::SRCPAINT, render::SRCAND};
  // Images of different widths, then two of one width with the rectangles often lined up
  // in columns, so that whole rows of both take part.
  const struct {
    int toWidth, toHeight, fromWidth, fromHeight;
    bool alignColumns;
  } sizes[] = {{23, 17, 19, 29, false}, {23, 17, 23, 9, true}};
  for (const auto& sz : sizes) {
    TestSurface to(sz.toWidth, sz.toHeight), from(sz.fromWidth, sz.fromHeight);
    for (int round = 0; round < 3000; ++round) {
      // The bases are random, but the kOpaque bits are always set.
      to.image = Numbered(sz.toWidth, sz.toHeight, static_cast<Pixel>(random()) | render::kOpaque);
      from.image = Numbered(sz.fromWidth, sz.fromHeight, static_cast<Pixel>(random()) | render::kOpaque);
      const int x = coordinate(random), y = coordinate(random), w = size(random), h = size(random);
      // In the aligned case, two picks out of three line the source column up with the destination
      // column.
      const int sx = sz.alignColumns && pick(random) != 0 ? x : coordinate(random);
      const int sy = coordinate(random);
      const std::uint32_t op = ops[pick(random)];
      PixelImage expected = to.image;
      ModelTransfer(expected, from.image, x, y, w, h, sx, sy, op);
      BitBlt(to.handle, x, y, w, h, from.handle, sx, sy, op);
      // Stop at the first mismatch and print every argument, so the failing transfer can be
      // replayed.
      ASSERT_EQ(to.image, expected) << x << " " << y << " " << w << " " << h << " " << sx << " " << sy << " "
                                    << op << " width " << sz.fromWidth;
    }
  }
}

TEST(BitBlt, HandlesAndOperationsThatNameNothingChangeNothing) {
  TestSurface to(2, 2, std::vector<Pixel>{kR, kG, kB, kY});
  TestSurface from(2, 2, kW);
  render::DrawingHandle released;
  {
    TestSurface gone(2, 2, kW);
    released = gone.handle;
  }
  TestSurface reused(2, 2, kW);  // may take the released slot: the old handle still names nothing
  const std::vector<Pixel> before = to.image.pixels;
  struct Case {
    const char* name;
    render::DrawingHandle destination, source;
    std::uint32_t operation;
  };
  const Case cases[] = {
      {"null source", to.handle, 0, render::SRCCOPY},
      {"null destination", 0, from.handle, render::SRCCOPY},
      {"made-up source", to.handle, 0x12345678, render::SRCPAINT},
      {"negative handle", to.handle, -1, render::SRCAND},
      {"released source", to.handle, released, render::SRCCOPY},
      {"unknown operation", to.handle, from.handle, 0x00550009},
      {"no operation", to.handle, from.handle, 0},
  };
  for (const Case& c : cases) {
    // Each bad handle or operation must return 0 and leave the destination exactly as it was.
    EXPECT_EQ(BitBlt(c.destination, 0, 0, 2, 2, c.source, 0, 0, c.operation), 0) << c.name;
    EXPECT_EQ(to.image.pixels, before) << c.name;
  }
  // The calls made with the released handle must not have disturbed the surface that may now
  // occupy its slot.
  EXPECT_EQ(render::ImageFromHandle(reused.handle), &reused.image);
}

}  // namespace
