#pragma once
// The demo's window on the desktop: a thin shell over the window's logic (form::Form1). It
// builds the controls as designed, turns their events into the logic's handlers and does
// what the logic asks (buttons enabled, focus, a frame shown, events processed, the end).

#include <QWidget>

#include "form/Form1.h"
#include "game/GameState.h"
#include "game/Move.h"
#include "platform/PictureView.h"

class QPushButton;
class QRadioButton;

namespace app {

class Form1Window : public QWidget, private form::FormShell {
  Q_OBJECT

 public:
  // Builds the window and its controls, then runs the load handler (before the window is
  // first shown).
  explicit Form1Window(form::MusicCommand music, game::GameState& state = Move::State);
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;

  form::Form1 logic;

  // Controls, as designed.
  platform::PictureView* Front;
  QPushButton* cmdRun;   // Start
  QPushButton* cmdStop;  // Pause
  QRadioButton* optWalk;
  QRadioButton* optRun;
  QRadioButton* optPlod;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void WireHandlers();
  QWidget* Widget(form::Control control) const;

  bool Value(form::Control option) const override;
  void SetEnabled(form::Control button, bool enabled) override;
  void SetFocus(form::Control control) override;
  void Refresh(const render::PixelRect& area) override;
  void DoEvents() override;
  void End() override;
};

}  // namespace app
