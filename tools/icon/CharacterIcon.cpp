#include "tools/icon/CharacterIcon.h"

#include "game/Design.h"
#include "game/GameState.h"

namespace icon {

QImage CharacterIcon(const QImage& sheet, int scale) {
  const int left = 0;  // walk frame 0
  const int top = game::kFacingDown * design::kSpriteCell;
  if (scale < 1 || sheet.width() < left + design::kSpriteCell || sheet.height() < top + design::kSpriteCell)
    return {};

  QImage result(design::kSpriteCell * scale, design::kSpriteCell * scale, QImage::Format_ARGB32);
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) {
      const QRgb source = sheet.pixel(left + x / scale, top + y / scale);
      const bool background = (source & 0xFFFFFFu) == 0xFFFFFFu;
      result.setPixel(x, y, background ? qRgba(0, 0, 0, 0) : (source | 0xFF000000u));
    }
  }
  return result;
}

}  // namespace icon
