// The demo exactly as app/main.cpp starts it (RunDemo), plus a PassProbe on its view: the
// frames presented, and the movement steps taken while Right is held.

#include "PassProbe.h"
#include "app/Form1Window.h"
#include "app/RunDemo.h"
#include "game/KeyTable.h"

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
      return PassProbe::Extra{steps, state.PlayerX};
    });
  });
}
