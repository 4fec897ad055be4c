// The committed desktop icons against the sprite sheet they are cut from: every icon pixel
// is its sheet pixel (the character facing down, walk frame 0), repeated scale x scale
// times, opaque, except the sheet's pure white background, which is fully transparent.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "tools/icon/CharacterIcon.h"

namespace {

const QString kSheet = QStringLiteral(VARLO_ASSETS_DIR "/sprites.bmp");

TEST(DesktopIcon, CommittedIconsAreTheFrontFacingCharacterScaledCrisply) {
  const QImage sheet(kSheet);
  ASSERT_FALSE(sheet.isNull());
  for (int scale : {1, 2}) {
    const QString path = QStringLiteral(VARLO_ICONS_DIR "/varlo-%1.png").arg(32 * scale);
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32 * scale, 32 * scale)) << path.toStdString();
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        const QRgb source = sheet.pixel(x / scale, 64 + y / scale) | 0xFF000000u;
        const QRgb expected = source == 0xFFFFFFFFu ? 0u : source;
        ASSERT_EQ(icon.pixel(x, y), expected) << path.toStdString() << " at " << x << "," << y;
        opaque += qAlpha(expected) == 255;
      }
    }
    // The character, not an empty or full square.
    EXPECT_GT(opaque, icon.width() * icon.height() / 4);
    EXPECT_LT(opaque, icon.width() * icon.height() * 3 / 4);
  }
}

TEST(DesktopIcon, RefusesWhatItCannotCut) {
  const QImage sheet(kSheet);
  EXPECT_TRUE(icon::CharacterIcon(sheet, 0).isNull());
  EXPECT_TRUE(icon::CharacterIcon(sheet.copy(0, 0, 32, 95), 1).isNull());
  EXPECT_FALSE(icon::CharacterIcon(sheet.copy(0, 0, 32, 96), 1).isNull());
}

}  // namespace
