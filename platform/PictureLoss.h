#pragma once
// When the window system may have lost what a window showed. On Wayland the window's
// picture lives in buffers the toolkit hands to the compositor; a new size or state (the
// title bar comes or goes) means fresh, blank buffers, and the toolkit then repaints only
// what it knows to have changed.

#include <functional>

class QWidget;

namespace platform {

// Runs `lost` (on the window's thread, before the toolkit handles the event) whenever the
// top-level `window` gets a new size or window state, is exposed, or moves to another
// screen: after each, nothing the window showed can be taken to be on screen any more.
void WhenPictureLost(QWidget* window, std::function<void()> lost);

}  // namespace platform
