// Set-up: the pace options and the fields set-up fills or leaves alone.

#include <gtest/gtest.h>

#include "game/Setup.h"

namespace {

TEST(Setup, PaceFromOptions) {
  struct Case {
    bool walk, run, plod;
    std::int16_t current, expected;
  };
  const Case cases[] = {
      {true, false, false, 0, 10}, {false, true, false, 10, 1},
      {false, false, true, 1, 20}, {false, false, false, 7, 7},  // none selected: unchanged
      {true, true, true, 0, 20},                                 // tested in order, the last wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::PaceFromOptions(c.walk, c.run, c.plod, c.current), c.expected)
        << c.walk << c.run << c.plod;
  }
}

TEST(Setup, TakesHandlesPaceAndTileSizeButNeverMovesOrTurnsThePlayer) {
  game::GameState state;
  state.PlayerX = 12.5f;
  state.PlayerY = 7.0f;
  state.Direction = game::kFacingLeft;
  state.Frame = 1;
  state.Moving = true;
  state.LastFrameTime = 444;
  state.NextMoveTime = 555;
  const game::GameState before = state;

  game::ApplySetup(state, {.back = 11, .front = 22, .player = 33, .tile = 44}, 20, 16.5f, 17.5f);

  EXPECT_EQ(state.BackDC, 11);
  EXPECT_EQ(state.FrontDC, 22);
  EXPECT_EQ(state.PlayerDC, 33);
  EXPECT_EQ(state.TileDC, 44);
  EXPECT_EQ(state.MoveDelay, 20);
  EXPECT_EQ(state.TileWidth, 16);   // 16.5 rounds to even
  EXPECT_EQ(state.TileHeight, 18);  // 17.5 rounds to even
  // Where the player is, which way it faces and its timers are the run's, not set-up's.
  EXPECT_EQ(state.PlayerX, before.PlayerX);
  EXPECT_EQ(state.PlayerY, before.PlayerY);
  EXPECT_EQ(state.Direction, before.Direction);
  EXPECT_EQ(state.Frame, before.Frame);
  EXPECT_EQ(state.Moving, before.Moving);
  EXPECT_EQ(state.LastFrameTime, before.LastFrameTime);
  EXPECT_EQ(state.NextMoveTime, before.NextMoveTime);

  // A second set-up with another pace changes the pace and nothing else.
  game::GameState again = state;
  game::ApplySetup(again, {.back = 11, .front = 22, .player = 33, .tile = 44}, 1, 16.5f, 17.5f);
  again.MoveDelay = state.MoveDelay;
  EXPECT_EQ(again, state);
}

}  // namespace
