#pragma once
// The shared state of the demo: one plain record, read and written by the stages of
// the run loop. Every field starts at zero; nothing resets it afterwards.

#include <cstdint>

namespace game {

struct GameState {
  std::int32_t BackDC = 0;         // drawing handle of the off-screen buffer
  std::int32_t FrontDC = 0;        // drawing handle of the view
  std::int32_t TileWidth = 0;      // pixels
  std::int32_t TileHeight = 0;     // pixels
  std::int32_t TileDC = 0;         // drawing handle of the grass tile
  bool Moving = false;             // an arrow key drove the player on the last due step
  std::int32_t MaxFrame = 0;       // highest walk-cycle frame index
  std::int32_t Frame = 0;          // current walk-cycle frame, 0 to MaxFrame
  std::int32_t LastFrameTime = 0;  // tick at which Frame last advanced
  std::int32_t FrameDelay = 0;     // ms that must be exceeded between frame advances
  std::int32_t Direction = 0;      // facing: 0 up, 1 right, 2 down, 3 left
  std::int32_t StepSize = 0;       // pixels per movement step along one axis
  std::int32_t MoveDelay = 0;      // ms that must be exceeded between movement steps
  std::int32_t NextMoveTime = 0;   // tick after which the next step may run
  float PlayerX = 0.0f;            // left edge of the player in the view, pixels
  float PlayerY = 0.0f;            // top edge of the player in the view, pixels
  std::int32_t SpriteWidth = 0;    // pixels of one sprite cell
  std::int32_t SpriteHeight = 0;   // pixels of one sprite cell
  std::int32_t PlayerDC = 0;       // drawing handle of the sprite sheet

  bool operator==(const GameState&) const = default;
};

// Facings; each is also the row of the sprite sheet that shows it.
enum Facing : std::int32_t { kFacingUp = 0, kFacingRight = 1, kFacingDown = 2, kFacingLeft = 3 };

}  // namespace game
