// Player control: keys to steps, facing, diagonals, clamping, the rest rule and the
// movement timer across the whole range of the tick counter.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/Movement.h"
#include "game/Setup.h"
#include "support/FakeClock.h"

namespace {

using game::GameState;
using game::KeyTable;

// Clamping below keeps the player's right edge within this width: with the 32-wide sprite the
// tests check for, the largest PlayerX is 158 - 32 = 126.
constexpr float kViewWidth = 158.0f;
// Likewise the largest PlayerY is 147 - 32 = 115.
constexpr float kViewHeight = 147.0f;

// The tests below rely on a fresh state standing at 0, 0 facing up and moving one unit per step.
GameState ReadyState(std::int16_t speed = design::kWalkDelay) {
  GameState state;
  game::ApplySetup(state, {}, speed, 16.0f, 16.0f);
  return state;
}

KeyTable Holding(std::initializer_list<int> codes) {
  KeyTable keys;
  for (int code : codes) keys.Set(code, true);
  return keys;
}

// One pass of CheckKeys at the clock's current time.
void Pass(GameState& state, const KeyTable& keys) {
  // Pass throws away what CheckKeys does to running, so the Escape test calls CheckKeys itself to
  // see it.
  bool running = true;
  game::CheckKeys(state, keys, running, kViewWidth, kViewHeight);
}

struct StepCase {
  const char* name;
  std::initializer_list<int> keys;
  float dx, dy;
  std::int32_t facing;
};

TEST(Movement, OneStepPerKeyCombination) {
  // Each axis of a diagonal step moves 0.7 rather than 1; the next test spells out the exact
  // float.
  const float diagonal = static_cast<float>(0.7);
  const StepCase cases[] = {
      {"up", {game::kKeyUp}, 0, -1, game::kFacingUp},
      {"right", {game::kKeyRight}, 1, 0, game::kFacingRight},
      {"down", {game::kKeyDown}, 0, 1, game::kFacingDown},
      {"left", {game::kKeyLeft}, -1, 0, game::kFacingLeft},
      {"up and down: down wins", {game::kKeyUp, game::kKeyDown}, 0, 1, game::kFacingDown},
      {"left and right: left wins", {game::kKeyLeft, game::kKeyRight}, -1, 0, game::kFacingLeft},
      {"up-right faces right", {game::kKeyUp, game::kKeyRight}, diagonal, -diagonal, game::kFacingRight},
      {"down-left faces left", {game::kKeyDown, game::kKeyLeft}, -diagonal, diagonal, game::kFacingLeft},
      {"all four: down-left",
       {game::kKeyUp, game::kKeyRight, game::kKeyDown, game::kKeyLeft},
       -diagonal,
       diagonal,
       game::kFacingLeft},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock and state per case make the single pass the first one, which steps at once.
    FakeClock clock(5000);
    GameState state = ReadyState();
    state.PlayerX = 50.0f;
    state.PlayerY = 60.0f;
    Pass(state, Holding(c.keys));
    EXPECT_EQ(state.PlayerX, 50.0f + c.dx);
    EXPECT_EQ(state.PlayerY, 60.0f + c.dy);
    EXPECT_EQ(state.Direction, c.facing);
    EXPECT_TRUE(state.Moving);
  }
}

TEST(Movement, DiagonalOffsetIsTheFloatNearestSevenTenths) {
  FakeClock clock(100);
  GameState state = ReadyState();
  state.PlayerX = 10.0f;
  state.PlayerY = 10.0f;
  Pass(state, Holding({game::kKeyDown, game::kKeyRight}));
  EXPECT_EQ(state.PlayerX, 10.0f + 0.699999988079071044921875f);
  EXPECT_EQ(state.PlayerY, 10.0f + 0.699999988079071044921875f);
}

struct EdgeCase {
  const char* name;
  float startX, startY;
  int key;
  float endX, endY;
  std::int32_t facing;
};

TEST(Movement, ClampsToTheViewAndStillTurns) {
  const EdgeCase cases[] = {
      {"left edge", 0, 40, game::kKeyLeft, 0, 40, game::kFacingLeft},
      {"top edge", 40, 0, game::kKeyUp, 40, 0, game::kFacingUp},
      {"right edge", 126, 40, game::kKeyRight, 126, 40, game::kFacingRight},
      {"bottom edge", 40, 115, game::kKeyDown, 40, 115, game::kFacingDown},
      {"just inside the left edge", 0.5f, 40, game::kKeyLeft, 0, 40, game::kFacingLeft},
      {"just inside the right edge", 125.5f, 40, game::kKeyRight, 126, 40, game::kFacingRight},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock(1000);
    GameState state = ReadyState();
    state.PlayerX = c.startX;
    state.PlayerY = c.startY;
    // Passes 50 ms apart are further apart than any pace's gap, so each pass is due to step. A
    // step that would cross an edge is held to it: 125.5 + 1 = 126.5 becomes 126, and 0.5 - 1
    // becomes 0. Moving and the facing still change when the position cannot.
    for (int pass = 0; pass < 5; ++pass) {
      Pass(state, Holding({c.key}));
      clock.Advance(50);
    }
    EXPECT_EQ(state.PlayerX, c.endX);
    EXPECT_EQ(state.PlayerY, c.endY);
    EXPECT_TRUE(state.Moving);
    EXPECT_EQ(state.Direction, c.facing);
  }
}

TEST(Movement, DiagonalIntoTheCornerStaysInside) {
  FakeClock clock(1000);
  GameState state = ReadyState(design::kRunDelay);
  // At the run pace a step needs more than 2 ms, so passes 3 ms apart all step. 2000 diagonal
  // steps of 0.7 is far past both edges, so both coordinates must end clamped.
  for (int pass = 0; pass < 2000; ++pass) {
    Pass(state, Holding({game::kKeyDown, game::kKeyRight}));
    clock.Advance(3);
    ASSERT_LE(state.PlayerX + 32.0f, kViewWidth);
    ASSERT_LE(state.PlayerY + 32.0f, kViewHeight);
  }
  EXPECT_EQ(state.PlayerX, 126.0f);
  EXPECT_EQ(state.PlayerY, 115.0f);
}

TEST(Movement, RestRuleRunsOnEveryPassEvenWhenNoStepIsDue) {
  FakeClock clock(1000);
  GameState state = ReadyState();
  Pass(state, Holding({game::kKeyRight}));
  // The first pass stepped at tick 1000. Frame is set by hand so the test can see the rest rule
  // reset it to 0 on a pass with no key and no step due.
  state.Frame = 1;
  clock.Advance(1);  // the next step is not due yet
  Pass(state, KeyTable{});
  EXPECT_FALSE(state.Moving);
  EXPECT_EQ(state.Frame, 0);
  EXPECT_EQ(state.Direction, game::kFacingRight);  // stands in its last facing
  EXPECT_EQ(state.PlayerX, 1.0f);
}

TEST(Movement, EscapeStopsTheLoopButTheRestOfThePassRuns) {
  FakeClock clock(1000);
  GameState state = ReadyState();
  bool running = true;
  game::CheckKeys(state, Holding({game::kKeyEscape, game::kKeyDown}), running, kViewWidth, kViewHeight);
  EXPECT_FALSE(running);
  // Down still moved the player one unit in the same pass that cleared running.
  EXPECT_EQ(state.PlayerY, 1.0f);
}

TEST(Movement, KeysOtherThanArrowsNeitherMoveNorTurn) {
  FakeClock clock(1000);
  GameState state = ReadyState();
  // None of these codes is an arrow, so position, facing and Moving keep their ready values.
  Pass(state, Holding({'A', 13, 32, 255}));
  EXPECT_EQ(state.PlayerX, 0.0f);
  EXPECT_EQ(state.PlayerY, 0.0f);
  EXPECT_EQ(state.Direction, game::kFacingUp);
  EXPECT_FALSE(state.Moving);
}

// Holds Right for `duration` ms, one pass per ms, and returns the ticks at which steps ran.
std::vector<std::uint32_t> StepTimesWhileHolding(FakeClock& clock, GameState& state, std::uint32_t duration) {
  std::vector<std::uint32_t> times;
  const KeyTable keys = Holding({game::kKeyRight});
  for (std::uint32_t ms = 0; ms < duration; ++ms) {
    // Moving back to 0 keeps every due step off the right edge, so a step always changes PlayerX
    // and the check below can detect it.
    if (state.PlayerX > 100.0f) state.PlayerX = 0.0f;  // keep clear of the edge
    const float start = state.PlayerX;
    Pass(state, keys);
    if (state.PlayerX != start) times.push_back(clock.Now());
    clock.Advance(1);
  }
  return times;
}

TEST(Movement, StepsAreMoreThanTheDelayApartAcrossTheWholeCounterRange) {
  struct Pace {
    std::int16_t delay;
    // A gap of delay + 1 ms over 1000 passes gives 1 + floor(999 / (delay + 1)) steps. For
    // example, a delay of 10 gives 1 + floor(999 / 11) = 91.
    std::size_t stepsPerSecond;  // 1 + floor(999 / (delay + 1)) with a pass every ms
  };
  const Pace paces[] = {{design::kWalkDelay, 91}, {design::kRunDelay, 500}, {design::kPlodDelay, 48}};
  // Starting points: an ordinary tick, just below the sign change, just below the wrap.
  const std::uint32_t starts[] = {123456u, 0x7FFFFE00u, 0xFFFFFE00u};
  for (const Pace& pace : paces) {
    for (std::uint32_t start : starts) {
      SCOPED_TRACE(testing::Message() << "delay " << pace.delay << " from tick " << start);
      FakeClock clock(start);
      GameState state = ReadyState(pace.delay);
      const auto times = StepTimesWhileHolding(clock, state, 1000);
      ASSERT_EQ(times.size(), pace.stepsPerSecond);
      EXPECT_EQ(times.front(), start);  // the first pass steps at once
      for (std::size_t i = 1; i < times.size(); ++i) {
        // The unsigned difference stays right across the wrap: 5 - 0xFFFFFFFB is 10.
        ASSERT_EQ(times[i] - times[i - 1], static_cast<std::uint32_t>(pace.delay) + 1) << "step " << i;
      }
    }
  }
}

TEST(Movement, FirstPassAfterAnyRestStepsAtOnce) {
  // The rests are a second, three days of milliseconds, half the counter range and three quarters
  // of it. The start just below 0x80000000 makes the rests cross the sign change or the wrap.
  const std::uint32_t rests[] = {1000u, 86400000u * 3, 0x80000000u, 0xC0000000u};
  for (std::uint32_t rest : rests) {
    SCOPED_TRACE(rest);
    FakeClock clock(0x7FFFFFF0u);
    GameState state = ReadyState();
    Pass(state, Holding({game::kKeyRight}));
    ASSERT_EQ(state.PlayerX, 1.0f);
    clock.Advance(rest);
    Pass(state, Holding({game::kKeyRight}));
    EXPECT_EQ(state.PlayerX, 2.0f);
  }
}

TEST(Movement, NewPaceAppliesToTheStepAlreadyScheduled) {
  FakeClock clock(1000);
  GameState state = ReadyState(design::kPlodDelay);
  Pass(state, Holding({game::kKeyRight}));  // next step after tick 1020
  game::ApplySetup(state, {}, design::kRunDelay, 16, 16);
  // The step scheduled under the plod pace still waits: there is no step at 1020.
  clock.Set(1020);
  Pass(state, Holding({game::kKeyRight}));
  EXPECT_EQ(state.PlayerX, 1.0f);
  clock.Set(1021);
  Pass(state, Holding({game::kKeyRight}));
  EXPECT_EQ(state.PlayerX, 2.0f);
  // After the step at 1021 the run pace holds: the next step is due after 1022.
  clock.Set(1023);
  Pass(state, Holding({game::kKeyRight}));  // now one step per 2 ms
  EXPECT_EQ(state.PlayerX, 3.0f);
}

}  // namespace
