#pragma once
// The demo's only window, free of any toolkit: its picture surfaces, its window-level
// variables, its handlers and the run loop's stages. A shell (the desktop window, the
// browser page) shows the controls, turns their events into calls of these handlers and
// does what the handlers ask of it through FormShell.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "form/FormShell.h"
#include "game/GameState.h"
#include "game/KeyTable.h"
#include "game/Move.h"
#include "game/RunLoop.h"
#include "render/Compose.h"
#include "render/PictureBox.h"

namespace form {

// The media-control command function the window plays its tune through: command text,
// reply buffer and its length, callback window; returns an error code.
using MusicCommand = std::uint32_t (*)(const char*, char*, std::uint32_t, std::uintptr_t);

// The key code (0..255) of a key by its name as a shell knows it: the page's physical key
// name (KeyboardEvent.code: "Escape", "ArrowLeft", "KeyA", "Digit0") or the desktop toolkit's
// portable key text ("Esc", "Left", "A", "0"). Escape 27, the arrows 37..40, digits 48..57,
// letters 65..90; -1 for every other key.
int KeyCodeOf(std::string_view name);

class Form1 : private game::LoopStages {
 public:
  // Builds the surfaces with their pictures. The shell builds its controls, then runs
  // Form_Load before it first shows the window.
  Form1(FormShell& shell, MusicCommand music, game::GameState& state = Move::State);
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Picture surfaces, as designed.
  render::PictureBox Front{render::kWhite};      // the play view, the one surface shown
  render::PictureBox Back{render::kBlack};       // the hidden buffer each frame is built in
  render::PictureBox picPlayer{render::kWhite};  // the sprite sheet, never seen
  std::array<render::PictureBox, 1> picTile{{render::PictureBox{render::kWhite}}};  // the grass tile

  // Window-level variables.
  bool Running = false;    // the run loop goes on while this is true
  std::int16_t Speed = 0;  // the chosen pace's step delay, ms
  game::KeyTable Keys;     // keys held on the view

  // Handlers.
  void Form_Load();
  void Form_Unload(int& cancel);
  // The window lost the keyboard to another window or application.
  void Form_Deactivate();
  // The window system lost what the window showed (a new size or state, an exposure).
  void Form_Paint();
  void cmdRun_Click();
  void cmdStop_Click();
  void optWalk_Click() { PaceChosen(); }
  void optRun_Click() { PaceChosen(); }
  void optPlod_Click() { PaceChosen(); }
  void Front_KeyDown(int& keyCode, int shift);
  void Front_KeyUp(int& keyCode, int shift);

  // The run loop: set-up, then passes while Running.
  void Main();

  // What both shells call, so that each event reaches its handler the same way.
  // The window opens (the shell has built its controls): Form_Load, then the view shows
  // its image and takes the keyboard focus, as the visible control first in tab order.
  void Open();
  // A push button or an option button was clicked.
  void Click(Control control);
  // A key went down or up on the view; `code` is KeyCodeOf its name, and a key without a
  // code (-1) is not recorded. The modifier state, which the handlers ignore, is not read.
  void Key(int code, bool down);
  // The window lost the keyboard to another window or application: Form_Deactivate.
  void Deactivate();
  // The window system lost what the window showed (a new size or state, an exposure):
  // Form_Paint.
  void Paint();
  // The window is being closed, by the user or from outside: Form_Unload, which never
  // refuses and ends the program.
  void Close();

 private:
  void PaceChosen();

  // Stages of the run loop.
  void Setup() override;
  void CheckKeys() override;
  void Animate() override;
  void Draw() override;
  void ProcessEvents() override;

  FormShell& shell_;
  MusicCommand music_;
  game::GameState& state_;
  game::RunLoop loop_;
  // What the view shows since the last frame was presented; empty until the first one,
  // after every set-up and after the window system lost the picture, so that the next
  // pass presents a whole frame.
  std::optional<render::FrameContent> presented_;
};

}  // namespace form
