#pragma once
// A settable tick counter for tests: installed on construction, removed on destruction.

#include <cstdint>

#include "game/TickCount.h"

class FakeClock {
 public:
  explicit FakeClock(std::uint32_t start) {
    gNow = start;
    game::SetTickSource(&Read);
  }
  ~FakeClock() { game::SetTickSource(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Set(std::uint32_t now) { gNow = now; }
  void Advance(std::uint32_t milliseconds) { gNow += milliseconds; }  // wraps like the counter
  std::uint32_t Now() const { return gNow; }

 private:
  static std::uint32_t Read() { return gNow; }
  static inline std::uint32_t gNow = 0;
};
