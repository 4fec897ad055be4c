#pragma once
// How the fixed-size window lives through the states a Wayland compositor gives it.

class QWidget;

namespace platform {

// On Wayland, lets `window` (a fixed-size top-level widget) take whatever size the
// compositor configures while it is maximized, and keeps it at its fixed size in every
// other state. The controls keep their places, so the design stays at the top-left of a
// larger surface. Does nothing on other platforms, where the window manager decides the
// size and the window shows its design at the top-left of whatever it gets.
//
// Why: the compositor may maximize a window whatever size limits it asked for (a key
// binding, a menu, a script, or the maximize box of the toolkit's own title bar), and a
// maximized surface must have exactly the configured size, or the compositor ends the
// program with a protocol error. This toolkit version clamps the configured size to the
// window's maximum and acknowledges it before the window learns of the new state, so no
// maximum can be in force then. The window is first shown with its maximum equal to its
// size (a compositor decides at that point whether the window floats), and the maximum
// is lifted right after that first frame; from then on a size the compositor configures
// outside the maximized state is answered by going back to the fixed size, which the
// protocol allows (a full-screen surface may be smaller than configured: the compositor
// centres it).
void FollowWindowStates(QWidget* window);

}  // namespace platform
