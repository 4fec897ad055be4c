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

TEST(Setup, FillsConstantsAndHandlesButNeverMovesOrTurnsThePlayer) {
  game::GameState state;
  state.PlayerX = 12.5f;
  state.PlayerY = 7.0f;
  state.Direction = game::kFacingLeft;
  state.Frame = 1;
  state.Moving = true;
  state.LastFrameTime = 444;
  state.NextMoveTime = 555;
  game::GameState expected = state;

  game::ApplySetup(state, {.back = 11, .front = 22, .player = 33, .tile = 44}, 20, 16.5f, 17.5f);

  expected.BackDC = 11;
  expected.FrontDC = 22;
  expected.PlayerDC = 33;
  expected.TileDC = 44;
  expected.SpriteWidth = 32;
  expected.SpriteHeight = 32;
  expected.MoveDelay = 20;
  expected.StepSize = 1;
  expected.FrameDelay = 100;
  expected.MaxFrame = 1;
  expected.TileWidth = 16;   // 16.5 rounds to even
  expected.TileHeight = 18;  // 17.5 rounds to even
  EXPECT_EQ(state, expected);
}

}  // namespace
