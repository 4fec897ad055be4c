#include "platform/WindowLifetime.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace platform {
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

}  // namespace platform
