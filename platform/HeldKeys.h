#pragma once
// Which physical key holds which key code. A key goes down as the key the key map names
// at that moment and must come up as the same key, even when the map has changed while
// it was held (xmodmap, a layout switch): otherwise the key it went down as would stay
// held in the key table.

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class HeldKeys {
 public:
  // A key went down: `scanCode` is the physical key (0 when unknown), `keyCode` what the
  // key map makes of it now (-1 for none). Returns the key code to report: the one the
  // physical key already holds when it is down (auto-repeat), else `keyCode`.
  int Press(std::uint32_t scanCode, int keyCode);

  // A key came up: returns the key code its physical key went down as, and lets it go; for
  // a key not held (or of unknown scan code), `keyCode`.
  int Release(std::uint32_t scanCode, int keyCode);

  // Forgets every key, for when their releases will not be seen.
  void Clear() { held_.clear(); }

 private:
  std::vector<std::pair<std::uint32_t, int>> held_;  // scan code, key code; a few at most
};

}  // namespace platform
