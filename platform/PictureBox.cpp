#include "platform/PictureBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "game/Rounding.h"
#include "platform/KeyCodes.h"

namespace platform {

using render::Pixel;
using render::PixelImage;

PictureBox::PictureBox(Pixel background, QWidget* parent)
    : QWidget(parent), background_(background), handle_(render::RegisterImage(&image_)) {
  // Every paint covers the whole widget with the image: no background erase needed.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(0, 0);
}

PictureBox::~PictureBox() { render::ReleaseImage(handle_); }

void PictureBox::SetPicture(PixelImage picture) {
  image_ = std::move(picture);
  resize(image_.width, image_.height);
  update();
}

void PictureBox::Move(float left, float top, float width, float height) {
  const int w = std::max(game::RoundToInt(width), 0);
  const int h = std::max(game::RoundToInt(height), 0);
  image_.Resize(w, h, background_);
  setGeometry(game::RoundToInt(left), game::RoundToInt(top), w, h);
}

void PictureBox::Refresh() { repaint(); }

void PictureBox::paintEvent(QPaintEvent*) {
  if (image_.width == 0 || image_.height == 0) return;
  // The pixel words are 0xFFRRGGBB, which is RGB32's own layout: shown without a copy.
  const QImage view(reinterpret_cast<const uchar*>(image_.storage.data()), image_.width, image_.height,
                    image_.stride * static_cast<int>(sizeof(Pixel)), QImage::Format_RGB32);
  QPainter painter(this);
  // On a scaled display each pixel becomes a crisp block, never a blur.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(0, 0, image_.width, image_.height), view);
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
  const int code = KeyCodeFromQt(event->key());
  if (code < 0) return QWidget::keyPressEvent(event);
  emit KeyDown(code, ShiftStateFromQt(event->modifiers()));
}

void PictureBox::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat sends release/press pairs while a key is held; the key is still down.
  if (event->isAutoRepeat()) return;
  const int code = KeyCodeFromQt(event->key());
  if (code < 0) return QWidget::keyReleaseEvent(event);
  emit KeyUp(code, ShiftStateFromQt(event->modifiers()));
}

}  // namespace platform
