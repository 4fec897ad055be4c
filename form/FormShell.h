#pragma once
// What the window's logic asks of the toolkit that shows it: the few things a shell (the
// desktop window, the browser page) does for Form1. Each is one toolkit call.

#include "form/Controls.h"
#include "render/Compose.h"

namespace form {

class FormShell {
 public:
  // Whether an option button is selected.
  virtual bool Value(Control option) const = 0;
  // Enables or disables a push button.
  virtual void SetEnabled(Control button, bool enabled) = 0;
  // Gives the keyboard focus to a control.
  virtual void SetFocus(Control control) = 0;
  // Repaints the part `area` (pixels) of the view on screen from the view's image, at once.
  virtual void Refresh(const render::PixelRect& area) = 0;
  // Lets the toolkit deliver every pending event; handlers run inside and may re-enter Main.
  virtual void DoEvents() = 0;
  // Ends the program at once: no handler and no pass of the run loop runs after this.
  virtual void End() = 0;

 protected:
  ~FormShell() = default;
};

}  // namespace form
