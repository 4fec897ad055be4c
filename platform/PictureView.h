#pragma once
// A picture surface on screen: a widget that shows a surface's image pixel for pixel and
// reports the keys pressed on it.

#include <QImage>
#include <QWidget>

#include "platform/Keyboard.h"
#include "render/PictureBox.h"

namespace platform {

class PictureView : public QWidget {
  Q_OBJECT

 public:
  // Shows `surface`, which must outlive the widget. Borderless, the surface's size; it
  // does not take the keyboard focus unless allowed with setFocusPolicy.
  PictureView(const render::PictureBox& surface, QWidget* parent);

 signals:
  // A key went down or up on the view: its key code 0..255 (form::KeyCodeOf). Keys without
  // a code are not reported. A physical key comes up as the key code it went down as,
  // whatever the key map says by then.
  void Key(int code, bool down);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The view shows no focus mark, so gaining or losing the focus repaints nothing. Keys
  // released after the focus has gone are not seen here.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override { heldKeys_.Clear(); }

 private:
  // Copies `area` of the image into enlarged_, each pixel as a block x block square;
  // false when an image that large cannot be made.
  bool Enlarge(const QRect& area, int block);

  const render::PictureBox& surface_;
  QImage enlarged_;  // the image in device pixels, on displays with a whole scale factor > 1
  HeldKeys heldKeys_;
};

}  // namespace platform
