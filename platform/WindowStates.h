#pragma once
// How the fixed-size window lives through the maximized state a Wayland compositor can
// give it.

class QWidget;

namespace platform {

// On Wayland, lets `window` (a fixed-size top-level widget) take the size the compositor
// configures while it is maximized, and gives it its fixed size back once the compositor
// has ended that state. The controls keep their places, so the design stays at the
// top-left of the larger surface. Does nothing on other platforms.
//
// Why: Qt's own title bar (drawn when the compositor does not decorate windows) has a
// maximize box whatever the window flags say, and the toolkit clamps every configured
// size to the window's minimum and maximum. A maximized surface must have exactly the
// configured size, so a clamped one is a protocol error that ends the program at its
// next frame. Lifting the maximum as soon as the state is asked for, before the
// compositor answers, lets the answer be taken as it is. A full-screen surface may be
// smaller than configured (the compositor centres it), so that state needs nothing.
void FollowWindowStates(QWidget* window);

}  // namespace platform
