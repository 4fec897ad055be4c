#pragma once
// The desktop's checks on the window: where it opens, how its fixed size lives through the
// compositor's states, when the window system lost its picture or destroyed it, its first
// paint, and option buttons drawn whole.

#include <functional>
#include <vector>

// Where a new window opens.

class QRadioButton;
class QWidget;

namespace platform {

// Centres `window` on the available area of its screen when the whole window fits there;
// otherwise puts its top-left corner at the available area's, so that its top and left,
// where the view and the controls start, are on the screen. Compositors that place
// windows themselves (Wayland) ignore this.
void PlaceOnScreen(QWidget* window);

// How the fixed-size window lives through the states a Wayland compositor gives it.

// On Wayland, lets `window` (a fixed-size top-level widget) take whatever size the
// compositor configures while it is maximized or full screen, and keeps it at its fixed
// size in the normal state. The controls keep their places, so the design stays at the
// top-left of a larger surface. Does nothing on other platforms, where the window manager
// decides the size and the window shows its design at the top-left of whatever it gets.
//
// Why: the compositor may maximize a window whatever size limits it asked for (a key
// binding, a menu, a script, or the maximize box of the toolkit's own title bar), and a
// maximized surface must have exactly the configured size, or the compositor ends the
// program with a protocol error. This toolkit version clamps the configured size to the
// window's maximum and acknowledges it before the window learns of the new state, so no
// maximum can be in force then. The window is first shown with its maximum equal to its
// size (a compositor decides at that point whether the window floats). Where the toolkit
// draws the title bar, the maximum is lifted right after that first frame; from then on a
// size the compositor configures in the normal state is answered by going back to the
// fixed size. Where the compositor draws the title bar, the maximum stays at the fixed size
// in the normal state: such a compositor offers no maximize box then and does not maximize
// the window, and a maximize box would push the close box out of a title bar this narrow.
// In full screen a smaller surface would be allowed, but the compositor centres it where it
// likes, half a pixel off on some, which blurs every pixel of the window: at the
// configured size the surface covers the output exactly. A window made full screen while
// its maximum is in force lifts it and takes the output's size.
void FollowWindowStates(QWidget* window);

// When the window system may have lost what a window showed. On Wayland the window's
// picture lives in buffers the toolkit hands to the compositor; a new size or state (the
// title bar comes or goes) means fresh, blank buffers, and the toolkit then repaints only
// what it knows to have changed.

// Runs `lost` (on the window's thread, before the toolkit handles the event) whenever the
// top-level `window` gets a new size or window state, is exposed, or moves to another
// screen: after each, nothing the window showed can be taken to be on screen any more.
void WhenPictureLost(QWidget* window, std::function<void()> lost);

// A window destroyed by someone else: another X client, or the desktop, can destroy a
// program's window without asking it to close. The program would live on with no window.

// Runs `action` (on the window's thread, from event processing) when the window system
// reports that the native window of `window` has been destroyed while the program still
// had it: on X11, a DestroyNotify for it. Does nothing on other window systems, where a
// client's windows cannot be destroyed from outside.
void WhenDestroyedElsewhere(QWidget* window, std::function<void()> action);

// Something to do once a window has shown its first frame.

// Runs `action` once, on the window's thread, right after the first paint of `window`
// has finished (not when it starts). Nothing runs if the window is destroyed first.
void AfterFirstPaint(QWidget* window, std::function<void()> action);

// Option buttons drawn whole in short rows: the style's round indicator can be taller
// than an option the design makes shorter, and would lose its bottom rows there.

// Draws the indicators of `options` no taller and wider than the shortest of them, each
// in the same style, so every option shows the same whole circle. Places, sizes and
// captions stay as they are.
void FitOptionIndicators(const std::vector<QRadioButton*>& options);

}  // namespace platform
