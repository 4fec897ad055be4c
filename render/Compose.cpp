#include "render/Compose.h"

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
