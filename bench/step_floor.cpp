// The step rule alone in a bare busy loop: no window, no X server, no events. Holds Right
// for a few seconds at each pace and prints the steps per second against the ideal, plus
// how often the loop went a millisecond or more without running. What it reaches is the
// most any run loop can reach with the processor share the machine gives it.
//
//   step_floor [seconds per pace]

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/Design.h"
#include "game/GameState.h"
#include "game/KeyTable.h"
#include "game/Movement.h"
#include "game/Setup.h"

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  struct Pace {
    const char* name;
    std::int16_t delay;
  };
  const std::array<Pace, 3> paces = {
      {{"Walk", design::kWalkDelay}, {"Plod", design::kPlodDelay}, {"Run", design::kRunDelay}}};
  for (const Pace& pace : paces) {
    game::GameState state;
    game::ApplySetup(state, {}, pace.delay, design::kTileSize, design::kTileSize);
    game::KeyTable keys;
    keys.Set(game::kKeyRight, true);
    bool running = true;
    std::int64_t steps = 0;
    std::int32_t scheduled = state.NextMoveTime;
    std::array<std::int64_t, 21> gaps{};  // by whole ms between passes; the last: 20 or more
    const std::int64_t start = NowNs();
    const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t last = start;
    for (std::int64_t now = start; now < end; now = NowNs()) {
      // A view wide enough that the player never reaches its edge.
      game::CheckKeys(state, keys, running, 1e9f, 1e9f);
      if (state.NextMoveTime != scheduled) {
        scheduled = state.NextMoveTime;
        ++steps;
      }
      const std::int64_t gapMs = (now - last) / 1000000;
      if (gapMs >= 1) ++gaps[static_cast<std::size_t>(gapMs < 20 ? gapMs : 20)];
      last = now;
    }
    const double elapsed = static_cast<double>(NowNs() - start) / 1e9;
    const double ideal = 1000.0 / (pace.delay + 1);
    std::printf("%s: %lld steps in %.3f s, %.1f/s, %.3f of ideal; gaps by ms:", pace.name,
                static_cast<long long>(steps), elapsed, static_cast<double>(steps) / elapsed,
                static_cast<double>(steps) / elapsed / ideal);
    for (std::size_t ms = 1; ms < gaps.size(); ++ms) std::printf(" %lld", static_cast<long long>(gaps[ms]));
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
