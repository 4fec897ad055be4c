#pragma once
// The millisecond tick counter, and the one seam through which all game time is read.

#include <cstdint>

namespace game {

// A 32-bit millisecond count that wraps after about 49.7 days. Values are held in
// signed 32-bit fields; all arithmetic on them goes through the helpers below.
using Tick = std::int32_t;

// The current tick: milliseconds of a monotonic clock, truncated to 32 bits, unless a
// source has been set.
Tick GetTickCount();

// Replaces the clock (tests inject their own time); nullptr restores the real one.
using TickSource = std::uint32_t (*)();
void SetTickSource(TickSource source);

// Milliseconds from `earlier` to `later`, counted forward on the wrapping counter.
constexpr std::uint32_t TicksSince(Tick earlier, Tick later) {
  return static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier);
}

// The tick `milliseconds` after `start`, wrapping as the counter does.
constexpr Tick TickAfter(Tick start, std::int32_t milliseconds) {
  return static_cast<Tick>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(milliseconds));
}

}  // namespace game
