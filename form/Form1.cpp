#include "form/Form1.h"

#include "game/Design.h"
#include "game/Movement.h"
#include "game/Rounding.h"
#include "game/Setup.h"
#include "game/WalkCycle.h"
#include "render/Pictures.h"

namespace form {

int KeyCodeOf(std::string_view name) {
  struct Named {
    std::string_view page;
    std::string_view desktop;
    int code;
  };
  static constexpr Named kNamed[] = {{"Escape", "Esc", game::kKeyEscape},
                                     {"ArrowLeft", "Left", game::kKeyLeft},
                                     {"ArrowUp", "Up", game::kKeyUp},
                                     {"ArrowRight", "Right", game::kKeyRight},
                                     {"ArrowDown", "Down", game::kKeyDown}};
  for (const Named& key : kNamed) {
    if (name == key.page || name == key.desktop) return key.code;
  }
  // Letters and digits are their upper-case ASCII codes: "A" or "KeyA", "0" or "Digit0".
  if (name.size() == 4 && name.starts_with("Key")) name.remove_prefix(3);
  if (name.size() == 6 && name.starts_with("Digit")) name.remove_prefix(5);
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return name[0];
  return -1;
}

Form1::Form1(FormShell& shell, MusicCommand music, game::GameState& state)
    : shell_(shell), music_(music), state_(state) {
  Front.Resize(design::kFront.width, design::kFront.height);
  // The hidden buffer: every set-up gives it the view's size.
  Back.Resize(design::kBack.width, design::kBack.height);
  picPlayer.SetPicture(render::SpriteSheetPicture());
  picTile[0].SetPicture(render::GrassTilePicture());
}

void Form1::Form_Load() {
  music_("open tune.mid type sequencer alias tune", nullptr, 0, 0);
  music_("play tune", nullptr, 0, 0);
  Setup();
}

void Form1::Form_Unload(int& cancel) {
  cancel = 0;  // closing is never refused
  Running = false;
  music_("close tune", nullptr, 0, 0);
  // End here and now: a run loop may be on the stack below this handler, and neither it
  // nor any event already queued behind the close may run again.
  shell_.End();
}

// Keys that come up in another window never reach the view, so every key is released
// here. Focus moving between the window's own controls is not this: a key released over
// a button stays held.
void Form1::Form_Deactivate() { Keys.ReleaseAll(); }

void Form1::Form_Paint() { presented_.reset(); }

void Form1::cmdRun_Click() {
  Running = true;
  shell_.SetEnabled(Control::kCmdRun, false);
  shell_.SetEnabled(Control::kCmdStop, true);
  shell_.SetFocus(Control::kFront);
  Main();
}

void Form1::cmdStop_Click() {
  Running = false;
  // No pass reads the keys after this one: a tap it has not seen is over.
  Keys.Read();
  shell_.SetEnabled(Control::kCmdRun, true);
  shell_.SetEnabled(Control::kCmdStop, false);
}

void Form1::PaceChosen() {
  shell_.Refresh({0, 0, game::RoundToInt(Front.ScaleWidth()), game::RoundToInt(Front.ScaleHeight())});
  shell_.SetFocus(Control::kFront);
  Main();
}

void Form1::Front_KeyDown(int& keyCode, int /*shift*/) { Keys.Set(keyCode, true); }

// While the loop runs, a key that comes up before a pass has seen it down stays held for the
// next pass; with no loop running there is no pass to wait for.
void Form1::Front_KeyUp(int& keyCode, int /*shift*/) {
  Keys.Set(keyCode, false);
  if (!Running) Keys.Read();
}

void Form1::Main() { loop_.Run(*this, Running); }

void Form1::Open() {
  Form_Load();
  shell_.Refresh({0, 0, game::RoundToInt(Front.ScaleWidth()), game::RoundToInt(Front.ScaleHeight())});
  shell_.SetFocus(Control::kFront);
}

void Form1::Click(Control control) {
  switch (control) {
    case Control::kCmdRun:
      return cmdRun_Click();
    case Control::kCmdStop:
      return cmdStop_Click();
    case Control::kOptWalk:
      return optWalk_Click();
    case Control::kOptRun:
      return optRun_Click();
    case Control::kOptPlod:
      return optPlod_Click();
    case Control::kFront:
      return;
  }
}

void Form1::Key(int code, bool down) {
  if (code < 0) return;
  if (down) {
    Front_KeyDown(code, 0);
  } else {
    Front_KeyUp(code, 0);
  }
}

void Form1::Deactivate() { Form_Deactivate(); }

void Form1::Paint() { Form_Paint(); }

void Form1::Close() {
  int cancel = 0;
  Form_Unload(cancel);
}

void Form1::Setup() {
  Speed = game::PaceFromOptions(shell_.Value(Control::kOptWalk), shell_.Value(Control::kOptRun),
                                shell_.Value(Control::kOptPlod), Speed);
  Back.Resize(Front.ScaleWidth(), Front.ScaleHeight());
  game::ApplySetup(state_, {Back.hDC(), Front.hDC(), picPlayer.hDC(), picTile[0].hDC()}, Speed,
                   picTile[0].ScaleWidth(), picTile[0].ScaleHeight());
  presented_.reset();
}

void Form1::CheckKeys() {
  game::CheckKeys(state_, Keys, Running, Front.ScaleWidth(), Front.ScaleHeight());
  Keys.Read();
}

void Form1::Animate() { game::Animate(state_); }

void Form1::Draw() {
  // A frame that would show what the view already shows is neither composed nor
  // presented: most passes change nothing (a step is at least 2 ms apart, a pass takes
  // microseconds), and each present costs the window system a copy of the view.
  const render::FrameContent next = render::ContentOf(state_, Front.ScaleWidth(), Front.ScaleHeight());
  if (next == presented_) return;
  render::ComposeFrame(state_, Front.ScaleWidth(), Front.ScaleHeight());
  if (presented_ && presented_->viewWidth == next.viewWidth && presented_->viewHeight == next.viewHeight) {
    // Only the player's old and new places can differ from what the view shows: about a
    // twentieth of the view.
    shell_.Refresh(render::ChangedArea(*presented_, next, state_.SpriteWidth, state_.SpriteHeight));
  } else {
    shell_.Refresh({0, 0, next.viewWidth, next.viewHeight});
  }
  presented_ = next;
}

void Form1::ProcessEvents() { shell_.DoEvents(); }

}  // namespace form
