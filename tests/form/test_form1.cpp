// The window's logic with no toolkit: what each handler asks of its shell and in which
// order, the buttons' states, the pace options, Escape, closing, and when a frame is
// presented whole. A recording shell stands in for the desktop window and the page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form/Form1.h"
#include "game/Design.h"
#include "game/KeyTable.h"
#include "support/FakeClock.h"

namespace {

using form::Control;

const char* NameOf(Control control) {
  for (const form::ControlDesign& design : form::kControls) {
    if (design.control == control) return design.name;
  }
  return "?";
}

// Everything the logic asks of a shell, and every music command, in one log.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

std::uint32_t RecordMusic(const char* command, char*, std::uint32_t, std::uintptr_t) {
  Log().push_back(std::string("music ") + command);
  return 0;
}

// Thrown by End: the real shells never return from it.
struct Ended {};

class RecordingShell : public form::FormShell {
 public:
  Control selected = Control::kOptWalk;
  // Runs in every DoEvents, with the number of the pass (from 1).
  std::function<void(int)> onEvents = [](int) {};
  int passes = 0;
  int depth = 0;
  int maxDepth = 0;

  bool Value(Control option) const override { return option == selected; }
  void SetEnabled(Control button, bool enabled) override {
    Log().push_back(std::string(enabled ? "enable " : "disable ") + NameOf(button));
  }
  void SetFocus(Control control) override { Log().push_back(std::string("focus ") + NameOf(control)); }
  void Refresh(const render::PixelRect& area) override {
    const bool whole = area == render::PixelRect{0, 0, design::kFront.width, design::kFront.height};
    Log().push_back(whole ? "refresh view" : "refresh part");
  }
  void DoEvents() override {
    Log().emplace_back("events");
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    onEvents(++passes);
    --depth;
  }
  void End() override {
    Log().emplace_back("end");
    throw Ended{};
  }
};

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() { Log().clear(); }

  // The log from here on.
  std::vector<std::string> Since(std::size_t start) const {
    return {Log().begin() + static_cast<std::ptrdiff_t>(start), Log().end()};
  }

  FakeClock clock{1000};  // moves only when told
  game::GameState state;
  RecordingShell shell;
  form::Form1 form{shell, &RecordMusic, state};
};

using Lines = std::vector<std::string>;

TEST_F(Form1Test, LoadOpensAndPlaysTheTuneThenSetsUpWithoutDrawing) {
  form.Form_Load();
  EXPECT_EQ(Log(), (Lines{"music open tune.mid type sequencer alias tune", "music play tune"}));
  EXPECT_EQ(form.Speed, design::kWalkDelay);
  EXPECT_EQ(state.MoveDelay, design::kWalkDelay);
  EXPECT_EQ(state.BackDC, form.Back.hDC());
  EXPECT_EQ(state.FrontDC, form.Front.hDC());
  EXPECT_EQ(state.PlayerDC, form.picPlayer.hDC());
  EXPECT_EQ(state.TileDC, form.picTile[0].hDC());
  EXPECT_EQ(form.Back.ScaleWidth(), form.Front.ScaleWidth());
  EXPECT_EQ(form.Back.ScaleHeight(), form.Front.ScaleHeight());
  EXPECT_EQ(state.TileWidth, design::kTileSize);
  EXPECT_FALSE(form.Running);
}

TEST_F(Form1Test, StartAndPauseAskTheShellInOrderAndDriveTheLoop) {
  form.Form_Load();
  shell.onEvents = [&](int pass) {
    if (pass == 3) form.cmdStop_Click();
  };
  const std::size_t start = Log().size();
  form.cmdRun_Click();
  // Start: buttons, focus, then the loop: a whole frame on the first pass, then passes that
  // show nothing new; Pause swaps the buttons and the loop ends at its next test.
  EXPECT_EQ(Since(start), (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events",
                                 "events", "events", "enable cmdRun", "disable cmdStop"}));
  EXPECT_FALSE(form.Running);
  EXPECT_EQ(shell.maxDepth, 1);
}

TEST_F(Form1Test, PaceOptionsSetUpAtOnceStoppedOrRunningAndNeverNestTheLoop) {
  form.Form_Load();
  struct Case {
    Control option;
    std::int16_t delay;
  };
  const Case cases[] = {{Control::kOptRun, design::kRunDelay},
                        {Control::kOptPlod, design::kPlodDelay},
                        {Control::kOptWalk, design::kWalkDelay}};
  // Stopped: the view is refreshed from its image, the focus goes back to it, the pace is
  // stored; no pass runs.
  for (const Case& c : cases) {
    const std::size_t start = Log().size();
    shell.selected = c.option;
    form.optRun_Click();
    EXPECT_EQ(Since(start), (Lines{"refresh view", "focus Front"})) << NameOf(c.option);
    EXPECT_EQ(state.MoveDelay, c.delay);
  }

  // Running: each choice applies at once and returns; the loop goes on, one level deep,
  // and its next pass presents the whole view again.
  std::size_t afterChoice = 0;
  shell.onEvents = [&](int pass) {
    if (pass == 2) {
      state.PlayerX = 40.0f;
      state.Direction = game::kFacingRight;
    } else if (pass == 3) {
      for (int i = 0; i < 3000; ++i) {
        shell.selected = cases[i % 3].option;
        form.optPlod_Click();
        EXPECT_EQ(state.MoveDelay, cases[i % 3].delay);
      }
      afterChoice = Log().size();
    } else if (pass == 4) {
      form.cmdStop_Click();
    }
  };
  form.cmdRun_Click();
  EXPECT_EQ(shell.maxDepth, 1);
  EXPECT_EQ(Since(afterChoice), (Lines{"refresh view", "events", "enable cmdRun", "disable cmdStop"}));
  EXPECT_EQ(state.PlayerX, 40.0f);  // position and facing stay as they were
  EXPECT_EQ(state.Direction, game::kFacingRight);
}

TEST_F(Form1Test, EscapeHeldAtStartRunsExactlyOnePassAndLeavesTheButtons) {
  form.Form_Load();
  int escape = game::kKeyEscape;
  form.Front_KeyDown(escape, 0);
  const std::size_t start = Log().size();
  form.cmdRun_Click();
  EXPECT_EQ(Since(start),
            (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events"}));
  EXPECT_FALSE(form.Running);
}

TEST_F(Form1Test, AfterTheWindowSystemLostThePictureTheNextFrameIsWhole) {
  form.Form_Load();
  std::vector<std::string> refreshes;
  shell.onEvents = [&](int pass) {
    switch (pass) {
      case 1:
        state.PlayerX = 10.0f;  // a step: only the changed part
        break;
      case 2:
        form.Form_Paint();  // nothing moved, yet the whole view is shown again
        break;
      case 3:
        break;  // nothing to show
      default:
        form.cmdStop_Click();
    }
  };
  const std::size_t start = Log().size();
  form.cmdRun_Click();
  for (const std::string& line : Since(start)) {
    if (line.rfind("refresh", 0) == 0) refreshes.push_back(line);
  }
  EXPECT_EQ(refreshes, (Lines{"refresh view", "refresh part", "refresh view"}));
}

TEST_F(Form1Test, KeysAreHeldUntilReleasedOnTheViewOrTheWindowIsLeft) {
  int right = game::kKeyRight;
  int down = game::kKeyDown;
  form.Front_KeyDown(right, 0);
  form.Front_KeyDown(down, 1);
  EXPECT_TRUE(form.Keys.IsHeld(right));
  form.Front_KeyUp(right, 0);
  EXPECT_FALSE(form.Keys.IsHeld(right));
  EXPECT_TRUE(form.Keys.IsHeld(down));
  form.Form_Deactivate();
  EXPECT_EQ(form.Keys, game::KeyTable{});
}

TEST_F(Form1Test, ClosingDuringTheLoopClosesTheTuneAndEndsAtOnce) {
  form.Form_Load();
  shell.onEvents = [&](int pass) {
    if (pass == 2) {
      int cancel = -1;
      form.Form_Unload(cancel);
    }
  };
  const std::size_t start = Log().size();
  EXPECT_THROW(form.cmdRun_Click(), Ended);
  EXPECT_EQ(Since(start), (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events",
                                 "events", "music close tune", "end"}));
  EXPECT_FALSE(form.Running);
}

}  // namespace
