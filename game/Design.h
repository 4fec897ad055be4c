#pragma once
// The design's numbers, each written once: the window's layout, the sizes of the pictures,
// and the paces and timings of the game. The program, its tests and its generators read
// them here; the Python tests, the soak run and the benchmarks read the same values from
// design.json, which the build writes from this file (tools/design).

#include <cstdint>

namespace design {

// A place and size in the window's client area, pixels at 96 dots per inch.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The window's client area, pixels.
inline constexpr int kClientWidth = 164;
inline constexpr int kClientHeight = 247;

// The controls of the window.
inline constexpr Rect kFront{3, 6, 158, 147};     // the play view
inline constexpr Rect kOptPlod{6, 160, 154, 17};  // the pace options
inline constexpr Rect kOptWalk{6, 177, 156, 14};
inline constexpr Rect kOptRun{6, 192, 154, 13};
inline constexpr Rect kCmdRun{6, 219, 65, 23};    // Start
inline constexpr Rect kCmdStop{91, 217, 67, 23};  // Pause
// The hidden buffer, never seen: its size until the first set-up gives it the view's.
inline constexpr Rect kBack{202, 45, 296, 304};

// The sprite sheet: per facing (up, right, down, left) one row of cells; per walk frame
// a sprite cell followed by its silhouette cell. One pixel row more than the cells cover.
inline constexpr int kSpriteCell = 32;  // pixels, square
inline constexpr int kFacings = 4;
inline constexpr int kWalkFrames = 2;
inline constexpr int kSheetWidth = kWalkFrames * 2 * kSpriteCell;
inline constexpr int kSheetHeight = kFacings * kSpriteCell + 1;
// The grass tile, pixels square.
inline constexpr int kTileSize = 16;

// Movement and the walk cycle.
inline constexpr std::int32_t kStepSize = 1;      // pixels per step along one axis
inline constexpr std::int32_t kFrameDelay = 100;  // ms that must pass between walk frames
inline constexpr std::int32_t kMaxFrame = kWalkFrames - 1;
// Step delays of the three paces, ms: a step is due once more than this has passed.
inline constexpr std::int16_t kWalkDelay = 10;
inline constexpr std::int16_t kRunDelay = 1;
inline constexpr std::int16_t kPlodDelay = 20;

}  // namespace design
