// The demo exactly as app/main.cpp starts it (RunDemo), plus a PassProbe on its view: the run
// loop's passes, the frames presented, and the movement steps taken while Right is held.

#include "PassProbe.h"
#include "app/Form1Window.h"
#include "app/RunDemo.h"
#include "game/KeyTable.h"
#include "game/Rounding.h"

int main(int argc, char** argv) {
  // Every movement step schedules the next one, so each new NextMoveTime is one step.
  std::int32_t lastScheduled = 0;
  std::int64_t steps = 0;
  return RunDemo(argc, argv, [&lastScheduled, &steps](app::Form1Window& form) {
    lastScheduled = Move::State.NextMoveTime;
    new PassProbe(form.Front, [&form, &lastScheduled, &steps] {
      const game::GameState& state = Move::State;
      if (state.NextMoveTime != lastScheduled) {
        lastScheduled = state.NextMoveTime;
        if (form.logic.Keys.IsHeld(game::kKeyRight)) ++steps;
      }
      // What the frame shows: the rounded position (each below 2^12), facing and walk frame.
      const std::int64_t shown = (static_cast<std::int64_t>(game::RoundToInt(state.PlayerX)) << 24) |
                                 (static_cast<std::int64_t>(game::RoundToInt(state.PlayerY)) << 12) |
                                 (state.Direction << 4) | state.Frame;
      return PassProbe::Extra{steps, state.PlayerX, shown};
    });
  });
}
