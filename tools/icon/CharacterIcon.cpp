#include "tools/icon/CharacterIcon.h"

#include "game/Design.h"
#include "game/GameState.h"

namespace icon {

IconImage CharacterIcon(const render::PixelImage& sheet, int scale) {
  const int left = 0;  // walk frame 0
  const int top = game::kFacingDown * design::kSpriteCell;
  // Larger than any icon a desktop or a browser asks for; keeps the size's square in range.
  constexpr int kLargestScale = 64;
  if (scale < 1 || scale > kLargestScale || sheet.width < left + design::kSpriteCell ||
      sheet.height < top + design::kSpriteCell)
    return {};

  IconImage result;
  result.size = design::kSpriteCell * scale;
  result.argb.resize(static_cast<std::size_t>(result.size) * result.size);
  for (int y = 0; y < result.size; ++y) {
    for (int x = 0; x < result.size; ++x) {
      const render::Pixel source = sheet.at(left + x / scale, top + y / scale);
      const bool background = (source & 0xFFFFFFu) == 0xFFFFFFu;
      result.argb[static_cast<std::size_t>(y) * result.size + x] = background ? 0u : (source | 0xFF000000u);
    }
  }
  return result;
}

}  // namespace icon
