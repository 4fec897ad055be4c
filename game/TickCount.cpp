#include "game/TickCount.h"

#include <chrono>

namespace game {
namespace {

std::uint32_t SteadyClockMilliseconds() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  return static_cast<std::uint32_t>(ms);  // keeps the low 32 bits: the counter wraps
}

TickSource currentSource = &SteadyClockMilliseconds;

}  // namespace

Tick GetTickCount() { return static_cast<Tick>(currentSource()); }

void SetTickSource(TickSource source) {
  currentSource = source != nullptr ? source : &SteadyClockMilliseconds;
}

}  // namespace game
