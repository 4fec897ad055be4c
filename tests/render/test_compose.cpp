// Frame composition: tiles, the masked player at its rounded position, the copy to the
// view, compared pixel for pixel with an expectation computed here independently.

#include <gtest/gtest.h>

#include <random>

#include "game/Setup.h"
#include "render/Compose.h"
#include "support/Surfaces.h"

namespace {

using render::Pixel;
using render::PixelImage;

// A sheet that keeps the layout rules (sprite cell, then its silhouette; white is
// transparent) with pixels that differ everywhere, so any mix-up of cells shows.
PixelImage MakeSheet() {
  PixelImage sheet(128, 129, render::kWhite);
  std::mt19937 random(7);
  for (int cellY = 0; cellY < 128; cellY += 32) {
    for (int cellX = 0; cellX < 128; cellX += 64) {
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const bool inside = (x * 7 + y * 3 + cellX + cellY) % 5 != 0 && x > 2 && y > 1;
          const Pixel colour =
              inside ? (static_cast<Pixel>(random()) & 0xFFFEFEFE) | render::kOpaque : render::kWhite;
          sheet.at(cellX + x, cellY + y) = colour;
          sheet.at(cellX + 32 + x, cellY + y) = inside ? render::kWhite : render::kBlack;
        }
      }
    }
  }
  return sheet;
}

PixelImage MakeTile(int width, int height) {
  PixelImage tile(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      tile.at(x, y) = render::Rgb(40, static_cast<std::uint8_t>(100 + y * width + x), 30);
  }
  return tile;
}

struct Scene {
  int viewWidth, viewHeight;
  float playerX, playerY;
  int expectedX, expectedY;  // where the player must be drawn
  int frame, direction;
};

// What the view must show: the tile repeated from the origin, and over it, inside the
// player's cell, the sprite's colour where its silhouette is white.
PixelImage ExpectedView(const Scene& s, const PixelImage& sheet, const PixelImage& tile) {
  PixelImage view(s.viewWidth, s.viewHeight, 0);
  for (int y = 0; y < s.viewHeight; ++y) {
    for (int x = 0; x < s.viewWidth; ++x) {
      Pixel pixel = tile.at(x % tile.width, y % tile.height);
      const int cx = x - s.expectedX, cy = y - s.expectedY;
      if (cx >= 0 && cy >= 0 && cx < 32 && cy < 32) {
        const int sheetX = s.frame * 64 + cx, sheetY = s.direction * 32 + cy;
        if (sheet.at(sheetX + 32, sheetY) == render::kWhite) pixel = sheet.at(sheetX, sheetY);
      }
      view.at(x, y) = pixel;
    }
  }
  return view;
}

TEST(Compose, FrameMatchesTheIndependentExpectation) {
  const Scene scenes[] = {
      {158, 147, 0.0f, 0.0f, 0, 0, 0, 0},    // the first frame: top-left, facing up
      {158, 147, 2.5f, 3.5f, 2, 4, 0, 1},    // halves round to even
      {158, 147, 0.7f, 40.2f, 1, 40, 1, 2},  // frame 1 facing down: cells at (64, 64), (96, 64)
      {158, 147, 60.0f, 60.0f, 60, 60, 1, 3},
      {158, 147, 17.0f, 9.0f, 17, 9, 0, 2},
      {158, 147, 126.0f, 115.0f, 126, 115, 1, 0},  // touching the right and bottom edges
      {158, 147, 126.0000076f, 50.0f, 126, 50, 0, 1},
      {20, 12, 0.0f, 0.0f, 0, 0, 1, 1},      // a view smaller than a cell clips the player
      {45, 33, 30.0f, 20.0f, 30, 20, 0, 3},  // a player half outside the buffer
  };
  const PixelImage sheet = MakeSheet();
  for (const int tileSize : {16, 7}) {
    const PixelImage tile = MakeTile(tileSize, tileSize + 1);
    for (const Scene& s : scenes) {
      SCOPED_TRACE(testing::Message() << "player " << s.playerX << "," << s.playerY << " frame " << s.frame
                                      << " facing " << s.direction << " view " << s.viewWidth << "x"
                                      << s.viewHeight << " tile " << tile.width << "x" << tile.height);
      TestSurface front(s.viewWidth, s.viewHeight, render::kWhite);
      TestSurface back(s.viewWidth, s.viewHeight, render::kBlack);
      TestSurface player(128, 129);
      player.image = sheet;
      TestSurface tileSurface(tile.width, tile.height);
      tileSurface.image = tile;

      game::GameState state;
      game::ApplySetup(state, {back.handle, front.handle, player.handle, tileSurface.handle}, 10,
                       static_cast<float>(tile.width), static_cast<float>(tile.height));
      state.PlayerX = s.playerX;
      state.PlayerY = s.playerY;
      state.Frame = s.frame;
      state.Direction = s.direction;
      const game::GameState before = state;

      render::ComposeFrame(state, static_cast<float>(s.viewWidth), static_cast<float>(s.viewHeight));

      const PixelImage expected = ExpectedView(s, sheet, tile);
      EXPECT_EQ(back.image, expected);
      EXPECT_EQ(front.image, expected);
      EXPECT_EQ(player.image, sheet);
      EXPECT_EQ(state, before);  // composition reads the state only
    }
  }
}

TEST(Compose, ContentOfNamesWhatTheFrameShows) {
  game::GameState state;
  state.PlayerX = 2.5f;  // rounds to even: 2
  state.PlayerY = 3.5f;  // 4
  state.Frame = 1;
  state.Direction = game::kFacingLeft;
  state.NextMoveTime = 123;  // timers are not part of the picture
  const render::FrameContent content = render::ContentOf(state, 158.0f, 147.4f);
  EXPECT_EQ(content, (render::FrameContent{2, 4, game::kFacingLeft, 1, 158, 147}));
  state.PlayerX = 2.4f;
  state.NextMoveTime = 456;
  EXPECT_EQ(render::ContentOf(state, 158.0f, 147.0f), content);
}

// Composes the frames for pairs of contents and checks that every pixel where the two
// differ lies inside the changed area, and that the area is no larger than the union of
// the two player cells inside the view.
TEST(Compose, ChangedAreaHoldsEveryPixelThatDiffers) {
  struct Case {
    render::FrameContent before, after;
    render::PixelRect area;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 158, 147}, {1, 0, 1, 1, 158, 147}, {0, 0, 33, 32}},        // first step right
      {{40, 40, 2, 0, 158, 147}, {41, 41, 2, 0, 158, 147}, {40, 40, 33, 33}},  // a diagonal step
      {{40, 40, 2, 0, 158, 147}, {40, 40, 3, 1, 158, 147}, {40, 40, 32, 32}},  // turned on the spot
      {{125, 114, 1, 1, 158, 147}, {126, 115, 1, 0, 158, 147}, {125, 114, 33, 33}},
      {{10, 5, 1, 1, 20, 12}, {11, 5, 1, 0, 20, 12}, {10, 5, 10, 7}},  // clipped by a small view
  };
  const PixelImage sheet = MakeSheet();
  const PixelImage tile = MakeTile(16, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.before.x << "," << c.before.y << " to " << c.after.x
                                    << "," << c.after.y);
    const render::PixelRect area = render::ChangedArea(c.before, c.after, 32, 32);
    EXPECT_EQ(area, c.area);
    std::vector<PixelImage> frames;
    for (const render::FrameContent& content : {c.before, c.after}) {
      const Scene scene{content.viewWidth, content.viewHeight, 0.0f,          0.0f,
                        content.x,         content.y,          content.frame, content.direction};
      frames.push_back(ExpectedView(scene, sheet, tile));
    }
    for (int y = 0; y < c.after.viewHeight; ++y) {
      for (int x = 0; x < c.after.viewWidth; ++x) {
        const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        if (!inside) {
          ASSERT_EQ(frames[0].at(x, y), frames[1].at(x, y)) << "at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
