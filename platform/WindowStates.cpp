#include "platform/WindowStates.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

// Owned by the window. Watches the window's state in two places:
// - QWindow::windowStateChanged comes at once when the program itself (Qt's title bar)
//   asks for a state, before the request reaches the compositor, and also when the
//   compositor reports a state the window did not ask for. Becoming maximized lifts the
//   maximum size there, while the surface is still in its old state.
// - The widget's spontaneous WindowStateChange event comes after the toolkit has
//   applied (and acknowledged) the compositor's configuration. Only then is the fixed
//   size safe to restore: the surface already has its normal size again.
class WindowStateFollower : public QObject {
 public:
  explicit WindowStateFollower(QWidget* window)
      : QObject(window), window_(window), fixedSize_(window->size()) {
    window->installEventFilter(this);
    ConnectWindowHandle();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
      ConnectWindowHandle();
    } else if (event->type() == QEvent::Resize) {
      ShowOnlyTheDesign();
    } else if (event->type() == QEvent::WindowStateChange && event->spontaneous() &&
               !(window_->windowState() & Qt::WindowMaximized) && window_->maximumSize() != fixedSize_) {
      window_->setFixedSize(fixedSize_);
    }
    return false;
  }

 private:
  void ConnectWindowHandle() {
    QWindow* handle = window_->windowHandle();
    if (handle == nullptr || handle == connectedHandle_) return;
    connectedHandle_ = handle;
    connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
      if (state == Qt::WindowMaximized) window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    });
  }

  // Controls placed outside the design's rectangle are never seen at the fixed size; a
  // larger window would show them, so they are hidden while it is larger (before it
  // paints at that size) and shown again once it is back to its fixed size.
  void ShowOnlyTheDesign() {
    if (window_->size() == fixedSize_) {
      for (const QPointer<QWidget>& child : hiddenOutside_) {
        if (child) child->show();
      }
      hiddenOutside_.clear();
      return;
    }
    const QRect design(QPoint(0, 0), fixedSize_);
    for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isHidden() && !child->isWindow() && !design.intersects(child->geometry())) {
        child->hide();
        hiddenOutside_.append(child);
      }
    }
  }

  QWidget* window_;
  QSize fixedSize_;
  QWindow* connectedHandle_ = nullptr;
  QList<QPointer<QWidget>> hiddenOutside_;
};

}  // namespace

void FollowWindowStates(QWidget* window) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  new WindowStateFollower(window);  // owned by the window
}

}  // namespace platform
