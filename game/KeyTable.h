#pragma once
// Which keys are held: one flag per key code, set on key-down, cleared on key-up.

#include <array>

namespace game {

// Key codes the game reads.
enum KeyCode : int { kKeyEscape = 27, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

class KeyTable {
 public:
  static constexpr int kSize = 256;

  // Codes outside 0..255 name no key: they are ignored and read as not held.
  void Set(int code, bool held) {
    if (InRange(code)) held_[static_cast<std::size_t>(code)] = held;
  }
  bool IsHeld(int code) const { return InRange(code) && held_[static_cast<std::size_t>(code)]; }
  // Every key up, as when the keyboard goes to another window.
  void ReleaseAll() { held_.fill(false); }

  bool operator==(const KeyTable&) const = default;

 private:
  static constexpr bool InRange(int code) { return code >= 0 && code < kSize; }
  std::array<bool, kSize> held_{};
};

}  // namespace game
