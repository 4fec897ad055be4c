#include "render/Pictures.h"

#include <QFile>
#include <QtGlobal>

#include "render/Bmp.h"

namespace render {
namespace {

PixelImage LoadEmbeddedBitmap(const char* resourcePath) {
  QFile file(QString::fromLatin1(resourcePath));
  if (!file.open(QIODevice::ReadOnly)) qFatal("embedded picture %s is missing", resourcePath);
  const QByteArray bytes = file.readAll();
  const auto decoded = DecodeBmp24(
      {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
  if (!decoded) qFatal("embedded picture %s is not a 24-bit bitmap", resourcePath);
  return *decoded;
}

}  // namespace

PixelImage SpriteSheetPicture() { return LoadEmbeddedBitmap(":/pictures/sprites.bmp"); }

PixelImage GrassTilePicture() { return LoadEmbeddedBitmap(":/pictures/tile.bmp"); }

}  // namespace render
