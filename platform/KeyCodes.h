#pragma once
// The toolkit's key identifiers turned into the 0..255 key codes the key table is indexed by.

#include <Qt>

namespace platform {

// The key code for a toolkit key: Escape 27, Left 37, Up 38, Right 39, Down 40, digits
// 48..57, letters 65..90. -1 for every other key: the game reads only
// Escape and the arrows, and a key without a code is not recorded.
int KeyCodeFromQt(int qtKey);

// The modifier state as a bit set: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftStateFromQt(Qt::KeyboardModifiers modifiers);

}  // namespace platform
