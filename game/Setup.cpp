#include "game/Setup.h"

#include "game/Rounding.h"

namespace game {

std::int16_t PaceFromOptions(bool walk, bool run, bool plod, std::int16_t current) {
  std::int16_t speed = current;
  if (walk) speed = kWalkDelay;
  if (run) speed = kRunDelay;
  if (plod) speed = kPlodDelay;
  return speed;
}

void ApplySetup(GameState& state, const SurfaceHandles& handles, std::int16_t speed, float tileWidth,
                float tileHeight) {
  state.BackDC = handles.back;
  state.FrontDC = handles.front;
  state.PlayerDC = handles.player;
  state.TileDC = handles.tile;
  state.SpriteWidth = 32;
  state.SpriteHeight = 32;
  state.MoveDelay = speed;
  state.StepSize = 1;
  state.FrameDelay = 100;
  state.MaxFrame = 1;
  state.TileWidth = RoundToInt(tileWidth);
  state.TileHeight = RoundToInt(tileHeight);
}

}  // namespace game
