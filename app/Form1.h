#pragma once
// The demo's only window: its controls, its handlers and the run loop's stages.

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "game/GameState.h"
#include "game/KeyTable.h"
#include "game/Move.h"
#include "game/RunLoop.h"
#include "platform/PictureBox.h"
#include "render/Compose.h"

class QPushButton;
class QRadioButton;

class Form1 : public QWidget, private game::LoopStages {
  Q_OBJECT

 public:
  // The media-control command function the window plays its tune through: command
  // text, reply buffer and its length, callback window; returns an error code.
  using MusicCommand = std::uint32_t (*)(const char*, char*, std::uint32_t, std::uintptr_t);

  // Builds the window and its controls, then runs the load handler (before the window
  // is first shown).
  explicit Form1(MusicCommand music, game::GameState& state = Move::State);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Controls, as designed.
  platform::PictureBox* Front;                   // the play view
  platform::PictureBox* Back;                    // the hidden buffer each frame is built in
  platform::PictureBox* picPlayer;               // the sprite sheet, outside the client area
  std::array<platform::PictureBox*, 1> picTile;  // the grass tile
  QRadioButton* optPlod;
  QRadioButton* optWalk;
  QRadioButton* optRun;
  QPushButton* cmdRun;   // Start
  QPushButton* cmdStop;  // Pause

  // Window-level variables.
  bool Running = false;    // the run loop goes on while this is true
  std::int16_t Speed = 0;  // the chosen pace's step delay, ms
  game::KeyTable Keys;     // keys held on the view

  const game::GameState& State() const { return state_; }
  // Whether a run loop is on the stack.
  bool LoopRunning() const { return loop_.IsRunning(); }

  // Handlers.
  void Form_Load();
  void Form_Unload(int& cancel);
  void Form_Deactivate();
  void cmdRun_Click();
  void cmdStop_Click();
  void optWalk_Click() { PaceChosen(); }
  void optRun_Click() { PaceChosen(); }
  void optPlod_Click() { PaceChosen(); }
  void Front_KeyDown(int& keyCode, int shift);
  void Front_KeyUp(int& keyCode, int shift);

  // The run loop: set-up, then passes while Running.
  void Main();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void WireHandlers();
  void PaceChosen();

  // Stages of the run loop.
  void Setup() override;
  void CheckKeys() override;
  void Animate() override;
  void Draw() override;
  void ProcessEvents() override;

  MusicCommand music_;
  game::GameState& state_;
  game::RunLoop loop_;
  // What the view shows since the last frame was presented; empty until the first one
  // and after every set-up, so that the next pass presents a frame.
  std::optional<render::FrameContent> presented_;
};
