#pragma once
// A picture surface: a widget that owns a persistent pixel image, names it with a
// drawing handle, shows it pixel for pixel and reports the keys pressed on it.

#include <QImage>
#include <QWidget>

#include "render/DrawingHandles.h"
#include "render/PixelImage.h"

namespace platform {

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  // A borderless surface filled with `background`, size 0 x 0 until moved or given a
  // picture. It does not take the keyboard focus unless allowed with setFocusPolicy.
  PictureBox(render::Pixel background, QWidget* parent);
  ~PictureBox() override;
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  // Shows `picture` and takes its size.
  void SetPicture(render::PixelImage picture);

  // Width and height in pixels.
  float ScaleWidth() const { return static_cast<float>(image_.width); }
  float ScaleHeight() const { return static_cast<float>(image_.height); }

  // Places and sizes the surface (pixels, rounded to whole pixels). The image keeps what
  // both sizes share; new area is filled with the background colour.
  void Move(float left, float top, float width, float height);

  // Names the persistent image for BitBlt. The same for the surface's whole life.
  render::DrawingHandle hDC() const { return handle_; }

  // Repaints the surface on screen from its image at once: the whole of it, or only the
  // part of it inside `area` (pixels), for a picture that changed only there.
  void Refresh();
  void Refresh(const QRect& area);

  // Makes the surface the receiver of keyboard events.
  void SetFocus() { setFocus(Qt::OtherFocusReason); }

  const render::PixelImage& Image() const { return image_; }

 signals:
  // A key went down or up on the surface: key code 0..255 and the modifier state
  // (1 Shift, 2 Ctrl, 4 Alt). Keys without a code are not reported.
  void KeyDown(int keyCode, int shift);
  void KeyUp(int keyCode, int shift);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The surface shows no focus mark, so gaining or losing the focus repaints nothing.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}

 private:
  // Copies `area` of the image into enlarged_, each pixel as a block x block square.
  void Enlarge(const QRect& area, int block);

  render::Pixel background_;
  render::PixelImage image_;
  render::DrawingHandle handle_;
  QImage enlarged_;  // the image in device pixels, on displays with a whole scale factor > 1
};

}  // namespace platform
