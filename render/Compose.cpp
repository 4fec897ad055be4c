#include "render/Compose.h"

#include <algorithm>

#include "game/Rounding.h"
#include "render/BitBlt.h"

namespace render {

using game::RoundToInt;

namespace {

// Covers the buffer with tiles. The inclusive, rounded bounds may reach one tile past
// the right and bottom edges; BitBlt clips what lies outside.
void TileBackground(const game::GameState& s, float frontWidth, float frontHeight) {
  if (s.TileWidth <= 0 || s.TileHeight <= 0) return;  // no tile picture: nothing to lay
  const std::int32_t lastColumn = RoundToInt(static_cast<double>(frontWidth) / s.TileWidth);
  const std::int32_t lastRow = RoundToInt(static_cast<double>(frontHeight) / s.TileHeight);
  for (std::int32_t i = 0; i <= lastColumn; ++i) {
    for (std::int32_t j = 0; j <= lastRow; ++j) {
      BitBlt(s.BackDC, i * s.TileWidth, j * s.TileHeight, s.TileWidth, s.TileHeight, s.TileDC, 0, 0, SRCCOPY);
    }
  }
}

}  // namespace

FrameContent ContentOf(const game::GameState& s, float frontWidth, float frontHeight) {
  return {RoundToInt(s.PlayerX),  RoundToInt(s.PlayerY),  s.Direction, s.Frame,
          RoundToInt(frontWidth), RoundToInt(frontHeight)};
}

PixelRect ChangedArea(const FrameContent& before, const FrameContent& after, std::int32_t spriteWidth,
                      std::int32_t spriteHeight) {
  const std::int32_t left = std::max(std::min(before.x, after.x), 0);
  const std::int32_t top = std::max(std::min(before.y, after.y), 0);
  const std::int32_t right = std::min(std::max(before.x, after.x) + spriteWidth, after.viewWidth);
  const std::int32_t bottom = std::min(std::max(before.y, after.y) + spriteHeight, after.viewHeight);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

void ComposeFrame(const game::GameState& s, float frontWidth, float frontHeight) {
  TileBackground(s, frontWidth, frontHeight);

  const std::int32_t x = RoundToInt(s.PlayerX);
  const std::int32_t y = RoundToInt(s.PlayerY);
  // Sheet layout: one row per facing; per walk frame a sprite cell followed by its
  // silhouette cell.
  const std::int32_t spriteX = s.Frame * s.SpriteWidth * 2;
  const std::int32_t silhouetteX = spriteX + s.SpriteWidth;
  const std::int32_t cellY = s.Direction * s.SpriteHeight;
  // The silhouette first: white inside the outline, tiles untouched elsewhere (OR with
  // black). Then the sprite: its colours replace the white, and its white background
  // leaves the tiles alone (AND with white). The other order would paint the player white.
  BitBlt(s.BackDC, x, y, s.SpriteWidth, s.SpriteHeight, s.PlayerDC, silhouetteX, cellY, SRCPAINT);
  BitBlt(s.BackDC, x, y, s.SpriteWidth, s.SpriteHeight, s.PlayerDC, spriteX, cellY, SRCAND);

  BitBlt(s.FrontDC, 0, 0, RoundToInt(frontWidth), RoundToInt(frontHeight), s.BackDC, 0, 0, SRCCOPY);
}

}  // namespace render
