#pragma once
// Which keys are held: one flag per key code, set on key-down, cleared on key-up. A key that
// goes down and comes up again before the run loop's next pass reads the table still reads
// as held by that pass, so a short tap on a busy machine is never lost.

#include <array>

namespace game {

// Key codes the game reads.
enum KeyCode : int { kKeyEscape = 27, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

class KeyTable {
 public:
  static constexpr int kSize = 256;

  // Codes outside 0..255 name no key: they are ignored and read as not held.
  void Set(int code, bool held) {
    if (!InRange(code)) return;
    const auto index = static_cast<std::size_t>(code);
    held_[index] = held;
    if (held) {
      unread_[index] = true;
      anyUnread_ = true;
    }
  }

  // Down now, or down at some moment since the table was last read.
  bool IsHeld(int code) const {
    if (!InRange(code)) return false;
    const auto index = static_cast<std::size_t>(code);
    return held_[index] || unread_[index];
  }

  // A pass has read the table: keys that have come up since they went down read as up
  // from now on. Called every pass, so a pass with no new key touches nothing.
  void Read() {
    if (!anyUnread_) return;
    unread_.fill(false);
    anyUnread_ = false;
  }

  // Every key up, as when the keyboard goes to another window.
  void ReleaseAll() {
    held_.fill(false);
    unread_.fill(false);
    anyUnread_ = false;
  }

  bool operator==(const KeyTable&) const = default;

 private:
  static constexpr bool InRange(int code) { return code >= 0 && code < kSize; }

  std::array<bool, kSize> held_{};    // down now
  std::array<bool, kSize> unread_{};  // went down since the last Read
  bool anyUnread_ = false;            // some key of unread_ is set
};

}  // namespace game
