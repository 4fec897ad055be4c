#pragma once
// The demo's window in a browser page: a thin shell over the window's logic (form::Form1).
// The page's controls are built from the design's table and their events come in through
// the exports in main.cpp; what the logic asks (buttons enabled, focus, a frame shown,
// events processed, the end) goes out to the page's script (site/page.js).

#include <cstdint>
#include <vector>

#include "form/Form1.h"

namespace web {

class Form1Page final : public form::FormShell {
 public:
  // Builds the page's controls as designed, then opens the window (Form1::Open).
  explicit Form1Page(form::MusicCommand music);
  Form1Page(const Form1Page&) = delete;
  Form1Page& operator=(const Form1Page&) = delete;

  form::Form1 logic;

  bool Value(form::Control option) const override;
  void SetEnabled(form::Control button, bool enabled) override;
  void SetFocus(form::Control control) override;
  void Refresh(const render::PixelRect& area) override;
  void DoEvents() override;
  void End() override;

 private:
  // The area being shown, in the canvas's byte order (red, green, blue, alpha).
  std::vector<std::uint32_t> canvasPixels_;
};

}  // namespace web
