#include "game/WalkCycle.h"

#include "game/TickCount.h"

namespace game {

void Animate(GameState& state) {
  const Tick now = GetTickCount();
  if (!state.Moving) return;
  // Elapsed time on the wrapping counter: the same spacing across its whole range.
  if (TicksSince(state.LastFrameTime, now) <= static_cast<std::uint32_t>(state.FrameDelay)) return;
  state.LastFrameTime = now;
  state.Frame = state.Frame >= state.MaxFrame ? 0 : state.Frame + 1;
}

}  // namespace game
