#include "render/Compose.h"

#include <algorithm>

#include "game/Rounding.h"
#include "render/BitBltKernels.h"

namespace render {

using game::RoundToInt;

namespace {

// Covers the buffer with tiles. The inclusive, rounded bounds may reach one tile past
// the right and bottom edges; BitBlt clips what lies outside.
void TileBackground(const game::GameState& s, const kernels::Surface& back, const kernels::Surface& tile,
                    float frontWidth, float frontHeight) {
  // Read once: to the compiler a pixel written may be any 32-bit field.
  const std::int32_t width = s.TileWidth;
  const std::int32_t height = s.TileHeight;
  if (width <= 0 || height <= 0) return;  // no tile picture: nothing to lay
  const std::int32_t lastColumn = RoundToInt(static_cast<double>(frontWidth) / width);
  const std::int32_t lastRow = RoundToInt(static_cast<double>(frontHeight) / height);
  for (std::int32_t i = 0; i <= lastColumn; ++i) {
    for (std::int32_t j = 0; j <= lastRow; ++j) {
      kernels::Transfer(back, i * width, j * height, width, height, tile, 0, 0, SRCCOPY);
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

// Every transfer is inlined here, so the function is built for each instruction set
// (see BitBltKernels.h).
VARLO_VECTOR_CLONES void ComposeFrame(const game::GameState& s, float frontWidth, float frontHeight) {
  // The handles are looked up once per frame rather than once per transfer: nothing
  // here can release them meanwhile.
  const kernels::Surface back(ImageFromHandle(s.BackDC));
  const kernels::Surface front(ImageFromHandle(s.FrontDC));
  const kernels::Surface player(ImageFromHandle(s.PlayerDC));
  const kernels::Surface tile(ImageFromHandle(s.TileDC));

  TileBackground(s, back, tile, frontWidth, frontHeight);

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
  kernels::Transfer(back, x, y, s.SpriteWidth, s.SpriteHeight, player, silhouetteX, cellY, SRCPAINT);
  kernels::Transfer(back, x, y, s.SpriteWidth, s.SpriteHeight, player, spriteX, cellY, SRCAND);

  kernels::Transfer(front, 0, 0, RoundToInt(frontWidth), RoundToInt(frontHeight), back, 0, 0, SRCCOPY);
}

}  // namespace render
