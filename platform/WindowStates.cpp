#include "platform/WindowStates.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QSize>
#include <QWidget>

#include "platform/FirstPaint.h"

namespace platform {
namespace {

// Owned by the window. The toolkit reports a configuration in the order state, then size,
// so by the time the window sees its new size, windowState() already tells whether the
// compositor maximized it.
class WindowStateFollower : public QObject {
 public:
  explicit WindowStateFollower(QWidget* window)
      : QObject(window), window_(window), fixedSize_(window->size()) {
    window->installEventFilter(this);
    AfterFirstPaint(window, [window] { window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
      KeepFixedSizeUnlessMaximized();
    }
    return false;
  }

 private:
  // Going back at once, before the window paints at the configured size, means the next
  // frame the compositor gets already has the fixed size.
  void KeepFixedSizeUnlessMaximized() {
    if (window_->windowState() & Qt::WindowMaximized) return;
    if (window_->size() != fixedSize_) window_->resize(fixedSize_);
  }

  QWidget* window_;
  QSize fixedSize_;
};

}  // namespace

void FollowWindowStates(QWidget* window) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  new WindowStateFollower(window);  // owned by the window
}

}  // namespace platform
