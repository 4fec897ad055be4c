#include "platform/PictureView.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "form/Form1.h"

namespace platform {

using render::Pixel;
using render::PixelImage;

PictureView::PictureView(const render::PictureBox& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
  // Every paint covers the whole widget with the image: no background erase needed.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(surface.Image().width, surface.Image().height);
}

void PictureView::paintEvent(QPaintEvent* event) {
  const PixelImage& image = surface_.Image();
  const QRect area = event->rect() & QRect(0, 0, image.width, image.height);
  if (area.isEmpty()) return;
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  const int block = static_cast<int>(ratio);
  // A whole number of device pixels per pixel: the blocks are built here and copied in
  // device pixels, a plain copy. The toolkit's own enlargement of the image goes through
  // its general transformed-image path, several times slower.
  if (block >= 2 && block == ratio && Enlarge(area, block)) {
    painter.setWorldTransform(QTransform::fromScale(1.0 / block, 1.0 / block));
    const QRect device(area.topLeft() * block, area.size() * block);
    painter.drawImage(device.topLeft(), enlarged_, device);
    return;
  }
  // The pixel words are 0xFFRRGGBB, which is RGB32's own layout: shown without a copy.
  const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                    image.width * static_cast<int>(sizeof(Pixel)), QImage::Format_RGB32);
  // On any other scaled display each pixel still becomes a crisp block, never a blur.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(area, view, area);
}

namespace {

// One row of `count` pixels, each written `Block` times over. A fixed block size lets the
// compiler turn the loop into a few vector shuffles per pixel group.
template <int Block>
void EnlargeRow(const Pixel* source, int count, Pixel* out) {
  for (int x = 0; x < count; ++x) {
    for (int i = 0; i < Block; ++i) out[x * Block + i] = source[x];
  }
}

void EnlargeRow(const Pixel* source, int count, Pixel* out, int block) {
  switch (block) {
    case 2:
      return EnlargeRow<2>(source, count, out);
    case 3:
      return EnlargeRow<3>(source, count, out);
    case 4:
      return EnlargeRow<4>(source, count, out);
    default:
      for (int x = 0; x < count; ++x) std::fill_n(out + x * block, block, source[x]);
  }
}

}  // namespace

bool PictureView::Enlarge(const QRect& area, int block) {
  const PixelImage& image = surface_.Image();
  const QSize size(image.width * block, image.height * block);
  if (enlarged_.size() != size) enlarged_ = QImage(size, QImage::Format_RGB32);
  if (enlarged_.isNull()) return false;  // more memory than there is
  uchar* bits = enlarged_.bits();        // detaches once, not once per row
  const qsizetype bytesPerLine = enlarged_.bytesPerLine();
  const auto rowBytes = static_cast<std::size_t>(area.width() * block) * sizeof(Pixel);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    uchar* first =
        bits + (y * block) * bytesPerLine + area.left() * block * static_cast<qsizetype>(sizeof(Pixel));
    EnlargeRow(image.row(y) + area.left(), area.width(), reinterpret_cast<Pixel*>(first), block);
    for (int copy = 1; copy < block; ++copy) std::memcpy(first + copy * bytesPerLine, first, rowBytes);
  }
  return true;
}

namespace {

// The key code of the toolkit's key, by the key's portable name ("Esc", "Left", "A").
int KeyCodeOf(const QKeyEvent& event) {
  return form::KeyCodeOf(QKeySequence(event.key()).toString(QKeySequence::PortableText).toStdString());
}

}  // namespace

void PictureView::keyPressEvent(QKeyEvent* event) {
  const int code = heldKeys_.Press(event->nativeScanCode(), KeyCodeOf(*event));
  if (code < 0) return QWidget::keyPressEvent(event);
  emit Key(code, true);
}

void PictureView::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat sends release/press pairs while a key is held; the key is still down.
  if (event->isAutoRepeat()) return;
  const int code = heldKeys_.Release(event->nativeScanCode(), KeyCodeOf(*event));
  if (code < 0) return QWidget::keyReleaseEvent(event);
  emit Key(code, false);
}

}  // namespace platform
