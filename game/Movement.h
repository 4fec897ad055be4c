#pragma once
// One pass of player control: Escape, the timed movement step, facing and clamping.

#include "game/GameState.h"
#include "game/KeyTable.h"

namespace game {

// Reads the held keys once per pass of the run loop. Escape clears `running`. When the
// movement timer is due (more than MoveDelay ms since the last step was scheduled),
// the held arrows make one step of StepSize pixels (0.7 of it per axis on a diagonal),
// turn the player and keep it inside the view of viewWidth x viewHeight pixels. With no
// arrow held the player rests: not moving, walk frame 0.
void CheckKeys(GameState& state, const KeyTable& keys, bool& running, float viewWidth, float viewHeight);

}  // namespace game
