#pragma once
// A window destroyed by someone else: another X client, or the desktop, can destroy a
// program's window without asking it to close. The program would live on with no window.

#include <functional>

class QWidget;

namespace platform {

// Runs `action` (on the window's thread, from event processing) when the window system
// reports that the native window of `window` has been destroyed while the program still
// had it: on X11, a DestroyNotify for it. Does nothing on other window systems, where a
// client's windows cannot be destroyed from outside.
void WhenDestroyedElsewhere(QWidget* window, std::function<void()> action);

}  // namespace platform
