/*
 * Turns image files and embedded resources into pixel images: LoadPicture reads any path through
 * the toolkit's reader, PictureFromImage converts the result to RGB32 and copies it line by line,
 * and the embedded pictures go through both, ending the program when one cannot be read.
 */
#include "platform/Pictures.h"

#include <QImage>
#include <QtGlobal>
#include <algorithm>

namespace platform {
namespace {

render::PixelImage EmbeddedPicture(const char* resourcePath) {
  render::PixelImage picture = LoadPicture(QString::fromLatin1(resourcePath));
  // A width of 0 is the empty image LoadPicture returns for an unreadable path.
  if (picture.width == 0) qFatal("embedded picture %s is missing or unreadable", resourcePath);
  return picture;
}

}  // namespace

render::PixelImage SpriteSheetPicture() { return EmbeddedPicture(":/pictures/sprites.bmp"); }

render::PixelImage GrassTilePicture() { return EmbeddedPicture(":/pictures/tile.bmp"); }

render::PixelImage LoadPicture(const QString& path) {
  const QImage image(path);
  return image.isNull() ? render::PixelImage{} : PictureFromImage(image);
}

render::PixelImage PictureFromImage(const QImage& image) {
  // RGB32 words are 0xFFRRGGBB, the pixel images' own layout.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  render::PixelImage picture(rgb.width(), rgb.height(), render::kBlack);
  for (int y = 0; y < picture.height; ++y) {
    // Each scan line is read on its own through constScanLine, so the toolkit's line stride never
    // has to match the pixel image's rows.
    const auto* line = reinterpret_cast<const render::Pixel*>(rgb.constScanLine(y));
    std::copy_n(line, picture.width, picture.row(y));
  }
  return picture;
}

}  // namespace platform
