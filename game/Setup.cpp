/*
 * Picks the step delay from the pace options, then copies the handles, the design constants and
 * the rounded tile sizes into the game state.
 */
#include "game/Setup.h"

#include "game/Rounding.h"

namespace game {

std::int16_t PaceFromOptions(bool walk, bool run, bool plod, std::int16_t current) {
  std::int16_t speed = current;
  // Later tests overwrite earlier ones: with walk and plod both true, speed ends as kPlodDelay.
  if (walk) speed = design::kWalkDelay;
  if (run) speed = design::kRunDelay;
  if (plod) speed = design::kPlodDelay;
  return speed;
}

void ApplySetup(GameState& state, const SurfaceHandles& handles, std::int16_t speed, float tileWidth,
                float tileHeight) {
  state.BackDC = handles.back;
  state.FrontDC = handles.front;
  state.PlayerDC = handles.player;
  state.TileDC = handles.tile;
  state.SpriteWidth = design::kSpriteCell;
  state.SpriteHeight = design::kSpriteCell;
  state.MoveDelay = speed;
  state.StepSize = design::kStepSize;
  state.FrameDelay = design::kFrameDelay;
  state.MaxFrame = design::kMaxFrame;
  // Ties round to even, so a tile 32.5 wide becomes 32 and one 33.5 wide becomes 34.
  state.TileWidth = RoundToInt(tileWidth);
  state.TileHeight = RoundToInt(tileHeight);
}

}  // namespace game
