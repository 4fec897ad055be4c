#pragma once
// The one game state of the process, shared by the window and its run loop.

#include "game/GameState.h"

namespace Move {
inline game::GameState State{};
}  // namespace Move
