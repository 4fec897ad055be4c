#pragma once
// Composing one frame: grass tiles, the player through its mask, then the view.

#include <cstdint>

#include "game/GameState.h"

namespace render {

// Everything a composed frame depends on that can change between two set-ups: the
// player's rounded position, facing and walk frame, and the view's rounded size. The
// pictures, their sizes and the drawing handles change only with a set-up. Two equal
// contents compose the same pixels.
struct FrameContent {
  std::int32_t x = 0;  // where the player is drawn, pixels
  std::int32_t y = 0;
  std::int32_t direction = 0;
  std::int32_t frame = 0;
  std::int32_t viewWidth = 0;  // pixels
  std::int32_t viewHeight = 0;

  bool operator==(const FrameContent&) const = default;
};

// What ComposeFrame would show for this state and view size.
FrameContent ContentOf(const game::GameState& state, float frontWidth, float frontHeight);

// A rectangle of the view, pixels.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const PixelRect&) const = default;
};

// The part of the view where two frames of the same view size can differ: the places of
// the player in both (cells of spriteWidth x spriteHeight pixels), clipped to the view.
// The tiles under the rest are the same in both.
PixelRect ChangedArea(const FrameContent& before, const FrameContent& after, std::int32_t spriteWidth,
                      std::int32_t spriteHeight);

// Tiles the buffer (BackDC) with the grass tile, ORs the player's silhouette and ANDs
// its sprite over it at the rounded player position, then copies the buffer onto the
// view (FrontDC). Each of these transfers is one BitBlt call with the state's drawing
// handles. The view is frontWidth x frontHeight pixels. Reads the state only.
void ComposeFrame(const game::GameState& state, float frontWidth, float frontHeight);

}  // namespace render
