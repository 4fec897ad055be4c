#pragma once
// Composing one frame: grass tiles, the player through its mask, then the view.

#include "game/GameState.h"

namespace render {

// Tiles the buffer (BackDC) with the grass tile, ORs the player's silhouette and ANDs
// its sprite over it at the rounded player position, then copies the buffer onto the
// view (FrontDC). The view is frontWidth x frontHeight pixels. Reads the state only.
void ComposeFrame(const game::GameState& state, float frontWidth, float frontHeight);

}  // namespace render
