/*
 * Moves a new window onto the primary screen's available area: centred when it fits, otherwise
 * with its top-left corner at that area's top-left corner.
 */
#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace platform {

void PlaceOnScreen(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, the window is left where it is.
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const bool fits = available.width() >= window->width() && available.height() >= window->height();
  // For example, take an 800×600 window and a 1920×1080 area at the origin. The centres are
  // (959,539) and (399,299), so the window's corner goes to (560,240).
  window->move(fits ? available.center() - window->rect().center() : available.topLeft());
}

}  // namespace platform
