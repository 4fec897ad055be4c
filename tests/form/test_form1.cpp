// The window's logic with no toolkit: what each handler asks of its shell and in which
// order, the buttons' states, the pace options, Escape, closing, and when a frame is
// presented whole. A recording shell stands in for the desktop window and the page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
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

  FakeClock clock_{1000};  // moves only when told
  game::GameState state_;
  RecordingShell shell_;
  form::Form1 form_{shell_, &RecordMusic, state_};
};

using Lines = std::vector<std::string>;

TEST_F(Form1Test, LoadOpensAndPlaysTheTuneThenSetsUpWithoutDrawing) {
  form_.Form_Load();
  EXPECT_EQ(Log(), (Lines{"music open tune.mid type sequencer alias tune", "music play tune"}));
  EXPECT_EQ(form_.Speed, design::kWalkDelay);
  EXPECT_EQ(state_.MoveDelay, design::kWalkDelay);
  EXPECT_EQ(state_.BackDC, form_.Back.hDC());
  EXPECT_EQ(state_.FrontDC, form_.Front.hDC());
  EXPECT_EQ(state_.PlayerDC, form_.picPlayer.hDC());
  EXPECT_EQ(state_.TileDC, form_.picTile[0].hDC());
  EXPECT_EQ(form_.Back.ScaleWidth(), form_.Front.ScaleWidth());
  EXPECT_EQ(form_.Back.ScaleHeight(), form_.Front.ScaleHeight());
  EXPECT_EQ(state_.TileWidth, design::kTileSize);
  EXPECT_FALSE(form_.Running);
}

TEST_F(Form1Test, StartAndPauseAskTheShellInOrderAndDriveTheLoop) {
  form_.Form_Load();
  shell_.onEvents = [&](int pass) {
    if (pass == 3) form_.cmdStop_Click();
  };
  const std::size_t start = Log().size();
  form_.cmdRun_Click();
  // Start: buttons, focus, then the loop: a whole frame on the first pass, then passes that
  // show nothing new; Pause swaps the buttons and the loop ends at its next test.
  EXPECT_EQ(Since(start), (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events",
                                 "events", "events", "enable cmdRun", "disable cmdStop"}));
  EXPECT_FALSE(form_.Running);
  EXPECT_EQ(shell_.maxDepth, 1);
}

TEST_F(Form1Test, PaceOptionsSetUpAtOnceStoppedOrRunningAndNeverNestTheLoop) {
  form_.Form_Load();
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
    shell_.selected = c.option;
    form_.optRun_Click();
    EXPECT_EQ(Since(start), (Lines{"refresh view", "focus Front"})) << NameOf(c.option);
    EXPECT_EQ(state_.MoveDelay, c.delay);
  }

  // Running: each choice applies at once and returns; the loop goes on, one level deep,
  // and its next pass presents the whole view again.
  std::size_t afterChoice = 0;
  shell_.onEvents = [&](int pass) {
    if (pass == 2) {
      state_.PlayerX = 40.0f;
      state_.Direction = game::kFacingRight;
    } else if (pass == 3) {
      for (int i = 0; i < 3000; ++i) {
        shell_.selected = cases[i % 3].option;
        form_.optPlod_Click();
        EXPECT_EQ(state_.MoveDelay, cases[i % 3].delay);
      }
      afterChoice = Log().size();
    } else if (pass == 4) {
      form_.cmdStop_Click();
    }
  };
  form_.cmdRun_Click();
  EXPECT_EQ(shell_.maxDepth, 1);
  EXPECT_EQ(Since(afterChoice), (Lines{"refresh view", "events", "enable cmdRun", "disable cmdStop"}));
  EXPECT_EQ(state_.PlayerX, 40.0f);  // position and facing stay as they were
  EXPECT_EQ(state_.Direction, game::kFacingRight);
}

TEST_F(Form1Test, EscapeHeldAtStartRunsExactlyOnePassAndLeavesTheButtons) {
  form_.Form_Load();
  int escape = game::kKeyEscape;
  form_.Front_KeyDown(escape, 0);
  const std::size_t start = Log().size();
  form_.cmdRun_Click();
  EXPECT_EQ(Since(start),
            (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events"}));
  EXPECT_FALSE(form_.Running);
}

TEST_F(Form1Test, AfterTheWindowSystemLostThePictureTheNextFrameIsWhole) {
  form_.Form_Load();
  std::vector<std::string> refreshes;
  shell_.onEvents = [&](int pass) {
    switch (pass) {
      case 1:
        state_.PlayerX = 10.0f;  // a step: only the changed part
        break;
      case 2:
        form_.Paint();  // nothing moved, yet the whole view is shown again
        break;
      case 3:
        break;  // nothing to show
      default:
        form_.cmdStop_Click();
    }
  };
  const std::size_t start = Log().size();
  form_.cmdRun_Click();
  for (const std::string& line : Since(start)) {
    if (line.rfind("refresh", 0) == 0) refreshes.push_back(line);
  }
  EXPECT_EQ(refreshes, (Lines{"refresh view", "refresh part", "refresh view"}));
}

TEST_F(Form1Test, KeysAreHeldUntilReleasedOnTheViewOrTheWindowIsLeft) {
  int right = game::kKeyRight;
  int down = game::kKeyDown;
  form_.Front_KeyDown(right, 0);
  form_.Front_KeyDown(down, 1);
  EXPECT_TRUE(form_.Keys.IsHeld(right));
  form_.Front_KeyUp(right, 0);
  EXPECT_FALSE(form_.Keys.IsHeld(right));
  EXPECT_TRUE(form_.Keys.IsHeld(down));
  form_.Deactivate();
  EXPECT_EQ(form_.Keys, game::KeyTable{});
}

// A press and a release that both arrive while the loop waits for events (a busy machine)
// still reach the next pass, and only that pass.
TEST_F(Form1Test, AKeyTappedBetweenTwoPassesIsSeenByTheNextPassOnly) {
  form_.Form_Load();
  const auto tap = [&](int code) {
    form_.Key(code, true);
    form_.Key(code, false);
  };
  // Escape tapped during the first pass's events ends the loop at the second pass.
  shell_.onEvents = [&](int pass) {
    if (pass == 1) tap(game::kKeyEscape);
    if (pass == 5) form_.cmdStop_Click();
  };
  form_.cmdRun_Click();
  EXPECT_EQ(shell_.passes, 2);
  EXPECT_FALSE(form_.Running);

  // An arrow tapped while a step is due makes one step; the passes after it see no key.
  const float startX = state_.PlayerX;
  shell_.passes = 0;
  shell_.onEvents = [&](int pass) {
    clock_.Advance(1000);  // a step is due at every pass
    if (pass == 1) tap(game::kKeyRight);
    if (pass == 4) form_.cmdStop_Click();
  };
  form_.cmdRun_Click();
  EXPECT_EQ(state_.PlayerX, startX + static_cast<float>(state_.StepSize));
  EXPECT_FALSE(state_.Moving);

  // Taps that no pass of a run could see, one just before Pause and one while stopped,
  // are over: the next run starts with no key held.
  shell_.passes = 0;
  shell_.onEvents = [&](int pass) {
    if (pass == 1) {
      tap(game::kKeyEscape);
      form_.cmdStop_Click();
    }
  };
  form_.cmdRun_Click();
  tap(game::kKeyEscape);
  tap(game::kKeyLeft);
  EXPECT_EQ(form_.Keys, game::KeyTable{});
  shell_.passes = 0;
  shell_.onEvents = [&](int pass) {
    clock_.Advance(1000);
    if (pass == 3) form_.cmdStop_Click();
  };
  const float pausedX = state_.PlayerX;
  form_.cmdRun_Click();
  EXPECT_EQ(shell_.passes, 3);
  EXPECT_EQ(state_.PlayerX, pausedX);
}

TEST_F(Form1Test, ClosingDuringTheLoopClosesTheTuneAndEndsAtOnce) {
  form_.Form_Load();
  shell_.onEvents = [&](int pass) {
    if (pass == 2) {
      int cancel = -1;
      form_.Form_Unload(cancel);
    }
  };
  const std::size_t start = Log().size();
  EXPECT_THROW(form_.cmdRun_Click(), Ended);
  EXPECT_EQ(Since(start), (Lines{"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events",
                                 "events", "music close tune", "end"}));
  EXPECT_FALSE(form_.Running);
}

TEST_F(Form1Test, OpeningLoadsThenShowsTheViewAndFocusesIt) {
  form_.Open();
  EXPECT_EQ(Log(), (Lines{"music open tune.mid type sequencer alias tune", "music play tune", "refresh view",
                          "focus Front"}));
  EXPECT_EQ(state_.MoveDelay, design::kWalkDelay);
}

TEST_F(Form1Test, EachControlsClickReachesItsHandler) {
  form_.Open();
  struct Case {
    Control control;
    Lines asked;  // with Pause pressed from the first pass of a loop Start enters
  };
  const Case cases[] = {
      {Control::kCmdStop, {"enable cmdRun", "disable cmdStop"}},
      {Control::kCmdRun,
       {"disable cmdRun", "enable cmdStop", "focus Front", "refresh view", "events", "enable cmdRun",
        "disable cmdStop"}},
      {Control::kOptWalk, {"refresh view", "focus Front"}},
      {Control::kOptRun, {"refresh view", "focus Front"}},
      {Control::kOptPlod, {"refresh view", "focus Front"}},
      {Control::kFront, {}},
  };
  shell_.onEvents = [&](int) { form_.cmdStop_Click(); };
  for (const Case& c : cases) {
    const std::size_t start = Log().size();
    form_.Click(c.control);
    EXPECT_EQ(Since(start), c.asked) << NameOf(c.control);
  }
}

TEST(KeyCodeOf, NamesOfBothShellsGiveTheSameCodes) {
  const std::pair<const char*, int> cases[] = {
      {"Escape", 27},
      {"Esc", 27},
      {"ArrowLeft", 37},
      {"Left", 37},
      {"ArrowUp", 38},
      {"Up", 38},
      {"ArrowRight", 39},
      {"Right", 39},
      {"ArrowDown", 40},
      {"Down", 40},
      {"KeyA", 65},
      {"A", 65},
      {"KeyZ", 90},
      {"Z", 90},
      {"Digit0", 48},
      {"0", 48},
      {"Digit9", 57},
      {"9", 57},
      // Keys the table has no code for.
      {"", -1},
      {"F1", -1},
      {"a", -1},
      {"Keya", -1},
      {"KeyAB", -1},
      {"Space", -1},
      {"Shift", -1},
      {"Digit", -1},
      {"Numpad1", -1},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(form::KeyCodeOf(name), code) << name;
}

TEST_F(Form1Test, KeysWithoutACodeAreNotRecorded) {
  form_.Key(-1, true);
  EXPECT_EQ(form_.Keys, game::KeyTable{});
  form_.Key(game::kKeyUp, true);
  EXPECT_TRUE(form_.Keys.IsHeld(game::kKeyUp));
  form_.Key(game::kKeyUp, false);
  EXPECT_EQ(form_.Keys, game::KeyTable{});
}

TEST_F(Form1Test, CloseUnloads) {
  form_.Open();
  const std::size_t start = Log().size();
  EXPECT_THROW(form_.Close(), Ended);
  EXPECT_EQ(Since(start), (Lines{"music close tune", "end"}));
}

}  // namespace
