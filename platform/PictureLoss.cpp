#include "platform/PictureLoss.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace platform {
namespace {

// Owned by the window. Size and state changes come to the widget; exposure and the
// screen belong to its native window, which exists once the widget has been shown.
class PictureLossWatcher : public QObject {
 public:
  PictureLossWatcher(QWidget* window, std::function<void()> lost)
      : QObject(window), window_(window), lost_(std::move(lost)) {
    window->installEventFilter(this);
    WatchNativeWindow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
        WatchNativeWindow();
      } else if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) {
        lost_();
      }
    } else if (watched == nativeWindow_ && event->type() == QEvent::Expose && nativeWindow_->isExposed()) {
      lost_();
    }
    return false;
  }

 private:
  void WatchNativeWindow() {
    QWindow* handle = window_->windowHandle();
    if (handle == nullptr || handle == nativeWindow_) return;
    nativeWindow_ = handle;
    handle->installEventFilter(this);
    connect(handle, &QWindow::screenChanged, this, [this] { lost_(); });
  }

  QWidget* window_;
  QPointer<QWindow> nativeWindow_;
  std::function<void()> lost_;
};

}  // namespace

void WhenPictureLost(QWidget* window, std::function<void()> lost) {
  new PictureLossWatcher(window, std::move(lost));  // owned by the window
}

}  // namespace platform
