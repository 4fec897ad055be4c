#pragma once
// Where a new window opens.

class QWidget;

namespace platform {

// Centres `window` on the available area of its screen when the whole window fits there;
// otherwise puts its top-left corner at the available area's, so that its top and left,
// where the view and the controls start, are on the screen. Compositors that place
// windows themselves (Wayland) ignore this.
void PlaceOnScreen(QWidget* window);

}  // namespace platform
