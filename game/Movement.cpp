#include "game/Movement.h"

#include "game/TickCount.h"

namespace game {
namespace {

// Per-axis share of a diagonal step, so a diagonal covers about as much ground as a
// straight one. Kept double: each product is rounded to float afterwards.
constexpr double kDiagonalFactor = 0.7;

bool AnyArrowHeld(const KeyTable& keys) {
  return keys.IsHeld(kKeyDown) || keys.IsHeld(kKeyUp) || keys.IsHeld(kKeyLeft) || keys.IsHeld(kKeyRight);
}

// The step is due once the counter is strictly past NextMoveTime. Measured as time since
// the step was scheduled, on the wrapping counter, the test never overflows and holds
// the same across the counter's sign change and wrap.
bool StepDue(const GameState& state, Tick now) {
  const Tick scheduled = TickAfter(state.NextMoveTime, -state.MoveDelay);
  return TicksSince(scheduled, now) > static_cast<std::uint32_t>(state.MoveDelay);
}

void Step(GameState& state, const KeyTable& keys, float viewWidth, float viewHeight) {
  state.NextMoveTime = TickAfter(GetTickCount(), state.MoveDelay);

  const auto step = static_cast<float>(state.StepSize);
  float dx = 0.0f;
  float dy = 0.0f;
  // Each test may override the one before: Down beats Up, Left beats Right, and the
  // facing is that of the last held key in this order.
  if (keys.IsHeld(kKeyUp)) {
    state.Moving = true;
    state.Direction = kFacingUp;
    dy = -step;
  }
  if (keys.IsHeld(kKeyRight)) {
    state.Moving = true;
    state.Direction = kFacingRight;
    dx = step;
  }
  if (keys.IsHeld(kKeyDown)) {
    state.Moving = true;
    state.Direction = kFacingDown;
    dy = step;
  }
  if (keys.IsHeld(kKeyLeft)) {
    state.Moving = true;
    state.Direction = kFacingLeft;
    dx = -step;
  }
  if (dx != 0.0f && dy != 0.0f) {
    dx = static_cast<float>(dx * kDiagonalFactor);
    dy = static_cast<float>(dy * kDiagonalFactor);
  }
  state.PlayerX += dx;
  state.PlayerY += dy;

  const auto spriteWidth = static_cast<float>(state.SpriteWidth);
  const auto spriteHeight = static_cast<float>(state.SpriteHeight);
  if (state.PlayerX < 0.0f) state.PlayerX = 0.0f;
  if (state.PlayerY < 0.0f) state.PlayerY = 0.0f;
  if (state.PlayerX + spriteWidth > viewWidth) state.PlayerX = viewWidth - spriteWidth;
  if (state.PlayerY + spriteHeight > viewHeight) state.PlayerY = viewHeight - spriteHeight;
}

}  // namespace

void CheckKeys(GameState& state, const KeyTable& keys, bool& running, float viewWidth, float viewHeight) {
  if (keys.IsHeld(kKeyEscape)) running = false;  // the rest of the pass still runs

  if (StepDue(state, GetTickCount())) Step(state, keys, viewWidth, viewHeight);

  if (!AnyArrowHeld(keys)) {
    state.Moving = false;
    state.Frame = 0;
  }
}

}  // namespace game
