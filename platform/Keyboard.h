#pragma once
// How the keyboard reaches the view: the X server's auto-repeat and key-map notices, and
// each physical key coming up as the key it went down as.

#include <cstdint>
#include <utility>
#include <vector>

// How the X server's keyboard reaches the program. Both do nothing on other window systems.

namespace platform {

// Asks the X server not to send the release/press pairs of keyboard auto-repeat, so a
// held key reports one press and one release however busy the program is. Elsewhere the
// toolkit's own auto-repeat marking is used.
void EnableDetectableAutoRepeat();

// Stops the toolkit from reading the whole keymap again each time keys start coming from
// another keyboard device. The server announces every such switch (XKB NewKeyboardNotify),
// and the toolkit answers each with a full keymap reload (several round trips and a keymap
// compile) before it delivers the key that caused it: typically the first key press after
// start-up. Those notices are dropped before the toolkit sees them; the same notice for a
// new key map (setxkbmap) and real keymap changes (xmodmap: XKB MapNotify) still reload it.
// Keys from a second keyboard whose own layout differs are read with the first one's.
void KeepKeymapOnKeyboardSwitch();

// Which physical key holds which key code. A key goes down as the key the key map names
// at that moment and must come up as the same key, even when the map has changed while
// it was held (xmodmap, a layout switch): otherwise the key it went down as would stay
// held in the key table.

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
