#include "platform/Window.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <utility>

namespace platform {

void PlaceOnScreen(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const bool fits = available.width() >= window->width() && available.height() >= window->height();
  window->move(fits ? available.center() - window->rect().center() : available.topLeft());
}

namespace {

// Owned by the window. The toolkit reports a configuration in the order state, then size:
// by the time the window sees its new size, windowState() already tells whether the
// compositor maximized it or made it full screen, and when it sees the new state it still
// has its old size.
class WindowStateFollower : public QObject {
 public:
  explicit WindowStateFollower(QWidget* window)
      : QObject(window), window_(window), fixedSize_(window->size()) {
    window->installEventFilter(this);
    AfterFirstPaint(window, [this] {
      shown_ = true;
      FollowState();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
      FollowState();
    }
    return false;
  }

 private:
  // Until the first frame the maximum stays at the fixed size, whatever comes.
  void FollowState() {
    if (!shown_) return;
    const Qt::WindowStates state = window_->windowState();
    if (state & Qt::WindowMaximized) return;
    if (state & Qt::WindowFullScreen) {
      if (!maximumHeld_) return;  // the toolkit took the configured size as it came
      // Made full screen while its maximum was in force, the window had the configured
      // size clamped to the maximum, and the compositor sends no other: it takes the
      // output's size, which compositors configure for full screen, itself. Through its
      // native window: resizing the widget would end its full-screen state.
      HoldMaximum(false);
      const QScreen* screen = window_->screen();
      QWindow* native = window_->windowHandle();
      if (screen != nullptr && native != nullptr && screen->size() != fixedSize_)
        native->resize(screen->size());
      return;
    }
    // Going back at once, before the window paints at the configured size, means the next
    // frame the compositor gets already has the fixed size.
    if (window_->size() != fixedSize_) window_->resize(fixedSize_);
    HoldMaximum(!ToolkitDrawsTitleBar());
  }

  // Whether the toolkit draws the window's title bar (a frame around the client area)
  // rather than the compositor. The toolkit's title bar has a maximize box whatever the
  // window asks for, and a compositor that leaves the title bar to the program may maximize
  // a fixed-size window by its own key binding too (weston does). A compositor that draws
  // the title bar itself offers a maximize box only to a window that can grow, and on a
  // window this narrow that box takes the close box's place.
  bool ToolkitDrawsTitleBar() const {
    const QWindow* native = window_->windowHandle();
    return native != nullptr && !native->frameMargins().isNull();
  }

  // Keeps the window's maximum at its fixed size, or lifts it.
  void HoldMaximum(bool hold) {
    if (hold == maximumHeld_) return;
    maximumHeld_ = hold;
    window_->setMaximumSize(hold ? fixedSize_ : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  }

  QWidget* window_;
  QSize fixedSize_;
  bool shown_ = false;
  bool maximumHeld_ = true;  // setFixedSize set it
};

}  // namespace

void FollowWindowStates(QWidget* window) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  new WindowStateFollower(window);  // owned by the window
}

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

namespace {

// Looks at every X event before the toolkit handles it. The toolkit asks for structure
// events on its top-level windows, so their DestroyNotify comes here too.
class DestroyWatcher : public QObject, public QAbstractNativeEventFilter {
 public:
  DestroyWatcher(QWidget* window, std::function<void()> action)
      : QObject(window), window_(window), action_(std::move(action)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~DestroyWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  DestroyWatcher(const DestroyWatcher&) = delete;
  DestroyWatcher& operator=(const DestroyWatcher&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || window_ == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client rather than by the server.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    if (destroyed->window != window_->internalWinId()) return false;
    action_();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  std::function<void()> action_;
};

}  // namespace

void WhenDestroyedElsewhere(QWidget* window, std::function<void()> action) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  new DestroyWatcher(window, std::move(action));  // owned by the window
}

namespace {

// Watches the window's events until its first paint, then queues the action: queued,
// it runs after the paint and the rest of that repaint, once control is back in the
// event loop.
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, std::function<void()> action)
      : QObject(window), action_(std::move(action)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            action_();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> action) {
  new FirstPaintWatcher(window, std::move(action));  // owned by the window
}

namespace {

// The toolkit's style with the option indicators limited to a size, pixels.
class OptionIndicatorStyle : public QProxyStyle {
 public:
  explicit OptionIndicatorStyle(int maxSize) : maxSize_(maxSize) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
      return std::min(size, maxSize_);
    return size;
  }

 private:
  int maxSize_;
};

}  // namespace

void FitOptionIndicators(const std::vector<QRadioButton*>& options) {
  if (options.empty()) return;
  int shortest = INT_MAX;
  for (const QRadioButton* option : options) shortest = std::min(shortest, option->height());
  // A widget does not own the style it is given: the options' window does, and, made
  // after them, outlives them.
  auto* style = new OptionIndicatorStyle(shortest);
  QWidget* first = options.front();
  style->setParent(first->window());
  for (QRadioButton* option : options) option->setStyle(style);
}

}  // namespace platform
