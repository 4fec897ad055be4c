#pragma once
// The page's keys turned into the 0..255 key codes the key table is indexed by.

#include <string_view>

namespace web {

// The key code for a key event's physical key name (KeyboardEvent.code): Escape 27, the
// arrows 37..40, digits 48..57, letters 65..90 (by their place on a US keyboard). -1 for
// every other key: the game reads only Escape and the arrows. A physical name stays the
// same from press to release whatever the keyboard layout does meanwhile.
int KeyCodeFromPage(std::string_view code);

}  // namespace web
