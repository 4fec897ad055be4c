#pragma once
// The walk cycle: the frame shown steps round while the player moves.

#include "game/GameState.h"

namespace game {

// While Moving, advances Frame (0 .. MaxFrame, then back to 0) whenever more than
// FrameDelay ms have passed since it last advanced. LastFrameTime is kept across
// rests, so a walk that starts after a long rest shows its next frame at once.
void Animate(GameState& state);

}  // namespace game
