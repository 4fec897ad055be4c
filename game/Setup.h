#pragma once
// The fixed part of set-up: pace, sizes and timing constants (game/Design.h).

#include <cstdint>

#include "game/Design.h"
#include "game/GameState.h"

namespace game {

// The step delay for the selected pace option. The options are tested one after the
// other, so with several selected the last wins and with none `current` stays.
std::int16_t PaceFromOptions(bool walk, bool run, bool plod, std::int16_t current);

// The drawing handles and the tile size that set-up takes from the surfaces.
struct SurfaceHandles {
  std::int32_t back = 0;
  std::int32_t front = 0;
  std::int32_t player = 0;
  std::int32_t tile = 0;
};

// Fills the set-up fields of the state: handles, constants, the pace's step delay and
// the tile size (pixels, rounded). Position, facing, frame and timers stay as they are.
void ApplySetup(GameState& state, const SurfaceHandles& handles, std::int16_t speed, float tileWidth,
                float tileHeight);

}  // namespace game
