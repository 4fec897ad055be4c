#pragma once
// Something to do once a window has shown its first frame.

#include <functional>

class QWidget;

namespace platform {

// Runs `action` once, on the window's thread, right after the first paint of `window`
// has finished (not when it starts). Nothing runs if the window is destroyed first.
void AfterFirstPaint(QWidget* window, std::function<void()> action);

}  // namespace platform
