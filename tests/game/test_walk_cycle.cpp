// The walk cycle: frame changes while moving, their spacing, and the first frame of a walk.

#include <gtest/gtest.h>

#include "game/Movement.h"
#include "game/Setup.h"
#include "game/WalkCycle.h"
#include "support/FakeClock.h"

namespace {

using game::GameState;

GameState MovingState() {
  GameState state;
  game::ApplySetup(state, {}, design::kWalkDelay, 16, 16);
  state.Moving = true;
  return state;
}

TEST(WalkCycle, FirstWalkAfterStartShowsFrameOneAtOnce) {
  const FakeClock clock(5000);
  GameState state = MovingState();  // LastFrameTime is 0 at start
  game::Animate(state);
  EXPECT_EQ(state.Frame, 1);
  EXPECT_EQ(state.LastFrameTime, 5000);
}

TEST(WalkCycle, AlternatesMoreThanTheDelayApartAcrossTheCounterRange) {
  const std::uint32_t starts[] = {250000u, 0x7FFFFE00u, 0xFFFFFE00u};
  for (const std::uint32_t start : starts) {
    SCOPED_TRACE(start);
    FakeClock clock(start);
    GameState state = MovingState();
    state.LastFrameTime = static_cast<std::int32_t>(start);  // a frame just changed
    std::vector<std::uint32_t> changes;
    std::int32_t frame = state.Frame;
    for (int ms = 0; ms < 1000; ++ms) {  // one second of passes, one per ms
      game::Animate(state);
      if (state.Frame != frame) {
        ASSERT_EQ(state.Frame, 1 - frame);
        frame = state.Frame;
        changes.push_back(clock.Now());
      }
      clock.Advance(1);
    }
    ASSERT_EQ(changes.size(), 9u);  // at most 10 in a second, here 999 / 101
    EXPECT_EQ(changes.front() - start, 101u);
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 101u);
  }
}

TEST(WalkCycle, StandingStillKeepsFrameAndTimer) {
  const FakeClock clock(9000);
  GameState state = MovingState();
  state.Moving = false;
  state.LastFrameTime = 1234;
  game::Animate(state);
  EXPECT_EQ(state.Frame, 0);
  EXPECT_EQ(state.LastFrameTime, 1234);
}

TEST(WalkCycle, TapAfterRestShowsFrameOneThenZeroAfterRelease) {
  FakeClock clock(20000);
  GameState state = MovingState();
  state.Moving = false;
  state.LastFrameTime = 19000;
  bool running = true;
  game::KeyTable keys;
  keys.Set(game::kKeyLeft, true);
  state.PlayerX = 40;
  game::CheckKeys(state, keys, running, 158, 147);
  keys.Read();  // as the pass does once it has read the keys
  game::Animate(state);
  EXPECT_EQ(state.PlayerX, 39.0f);
  EXPECT_EQ(state.Frame, 1);

  keys.Set(game::kKeyLeft, false);
  clock.Advance(5);
  game::CheckKeys(state, keys, running, 158, 147);
  game::Animate(state);
  EXPECT_EQ(state.Frame, 0);
  EXPECT_FALSE(state.Moving);
}

}  // namespace
