#pragma once
// The toolkit's key identifiers turned into the 0..255 key codes the game reads.

#include <Qt>

namespace render {

// The key code for a toolkit key: Escape 27, Left 37, Up 38, Right 39, Down 40,
// letters 65..90, digits 48..57, keypad digits 96..105, F1.. 112.., and the other
// common keys; punctuation by the code of its key on a US keyboard, shifted or not.
// -1 for keys that have no code.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

// The modifier state as a bit set: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftStateFromQt(Qt::KeyboardModifiers modifiers);

}  // namespace render
