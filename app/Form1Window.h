#pragma once
// The demo's window on the desktop: a thin shell over the window's logic (form::Form1). It
// builds the controls as designed, hands their events to the logic and does what the logic
// asks (buttons enabled, focus, a frame shown, events processed, the end).

#include <QWidget>
#include <array>

#include "form/Form1.h"
#include "game/GameState.h"
#include "game/Move.h"

namespace app {

class Form1Window : public QWidget, private form::FormShell {
  Q_OBJECT

 public:
  // Builds the window and its controls (each named as designed), then opens the window's
  // logic (before the window is first shown).
  explicit Form1Window(form::MusicCommand music, game::GameState& state = Move::State);
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;

  form::Form1 logic;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  QWidget* Widget(form::Control control) const { return controls_[static_cast<std::size_t>(control)]; }

  bool Value(form::Control option) const override;
  void SetEnabled(form::Control button, bool enabled) override;
  void SetFocus(form::Control control) override;
  void Refresh(const render::PixelRect& area) override;
  void DoEvents() override;
  void End() override;

  std::array<QWidget*, form::kControls.size()> controls_{};  // by form::Control
};

}  // namespace app
