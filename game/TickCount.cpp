/*
 * Reads the tick through a replaceable function pointer that starts at the steady clock and goes
 * back to it when cleared.
 */
#include "game/TickCount.h"

#include <chrono>

namespace game {
namespace {

std::uint32_t SteadyClockMilliseconds() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  return static_cast<std::uint32_t>(ms);  // keeps the low 32 bits: the counter wraps
}

TickSource gCurrentSource = &SteadyClockMilliseconds;

}  // namespace

// The unsigned count is taken as signed, so counts of 2^31 ms and above read negative.
Tick GetTickCount() { return static_cast<Tick>(gCurrentSource()); }

void SetTickSource(TickSource source) {
  gCurrentSource = source != nullptr ? source : &SteadyClockMilliseconds;
}

}  // namespace game
