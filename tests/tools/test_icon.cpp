// The committed desktop icons: the character facing down, opaque exactly where it is and
// transparent around it, enlarged crisply; and what the generator refuses.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "game/Design.h"
#include "game/GameState.h"
#include "render/PixelImage.h"
#include "tools/icon/CharacterIcon.h"

namespace {

const QString kSheet = QStringLiteral(VARLO_ASSETS_DIR "/sprites.bmp");

QImage Icon(int size) {
  return QImage(QStringLiteral(VARLO_ICONS_DIR "/varlo-%1.png").arg(size))
      .convertToFormat(QImage::Format_ARGB32);
}

TEST(DesktopIcon, OpaqueExactlyWhereTheFrontFacingSilhouetteIs) {
  const QImage sheet(kSheet);
  ASSERT_FALSE(sheet.isNull());
  const QImage icon = Icon(design::kSpriteCell);
  ASSERT_EQ(icon.size(), QSize(design::kSpriteCell, design::kSpriteCell));
  // The silhouette of the first walk frame facing down, beside its sprite cell.
  const int silhouetteLeft = design::kSpriteCell;
  const int top = game::kFacingDown * design::kSpriteCell;
  int opaque = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const bool inside = (sheet.pixel(silhouetteLeft + x, top + y) & 0xFFFFFFu) == 0xFFFFFFu;
      const QRgb pixel = icon.pixel(x, y);
      ASSERT_EQ(qAlpha(pixel), inside ? 255 : 0) << x << "," << y;
      if (inside) {
        EXPECT_NE(pixel & 0xFFFFFFu, 0xFFFFFFu) << "no pure white in the character";
      }
      opaque += inside;
    }
  }
  // The character, not an empty or full square.
  EXPECT_GT(opaque, icon.width() * icon.height() / 4);
  EXPECT_LT(opaque, icon.width() * icon.height() * 3 / 4);
}

TEST(DesktopIcon, TheLargerIconIsTheSmallerWithEveryPixelDoubled) {
  const QImage small = Icon(design::kSpriteCell);
  const QImage large = Icon(2 * design::kSpriteCell);
  ASSERT_EQ(large.size(), 2 * small.size());
  for (int y = 0; y < large.height(); ++y) {
    for (int x = 0; x < large.width(); ++x)
      ASSERT_EQ(large.pixel(x, y), small.pixel(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(DesktopIcon, RefusesWhatItCannotCut) {
  const render::PixelImage sheet(design::kSheetWidth, design::kSheetHeight, render::kWhite);
  EXPECT_EQ(icon::CharacterIcon(sheet, 0).size, 0);
  EXPECT_EQ(icon::CharacterIcon(sheet, 65).size, 0);
  EXPECT_EQ(icon::CharacterIcon(render::PixelImage(32, 95, render::kWhite), 1).size, 0);
  EXPECT_EQ(icon::CharacterIcon(render::PixelImage(32, 96, render::kWhite), 1).size, 32);
}

}  // namespace
