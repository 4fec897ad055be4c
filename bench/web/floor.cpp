// The step rule alone in a bare busy loop, in the browser: no events, no drawing, Right held.
// What it reaches is the most any run loop in the same browser can reach.

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>

#include "game/Design.h"
#include "game/GameState.h"
#include "game/KeyTable.h"
#include "game/Movement.h"
#include "game/Setup.h"

// Runs the step rule at a pace's step delay (ms) for `milliseconds`; returns the steps taken.
extern "C" EMSCRIPTEN_KEEPALIVE double FloorSteps(int delay, double milliseconds) {
  game::GameState state;
  game::ApplySetup(state, {}, static_cast<std::int16_t>(delay), design::kTileSize, design::kTileSize);
  game::KeyTable keys;
  keys.Set(game::kKeyRight, true);
  bool running = true;
  double steps = 0;
  std::int32_t scheduled = state.NextMoveTime;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    // A view wide enough that the player never reaches its edge.
    game::CheckKeys(state, keys, running, 1e9f, 1e9f);
    if (state.NextMoveTime != scheduled) {
      scheduled = state.NextMoveTime;
      ++steps;
    }
  }
  return steps;
}
