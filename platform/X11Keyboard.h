#pragma once
// How the X server's keyboard reaches the program. Both do nothing on other window systems.

namespace platform {

// Asks the X server not to send the release/press pairs of keyboard auto-repeat, so a
// held key reports one press and one release however busy the program is. Elsewhere the
// toolkit's own auto-repeat marking is used.
void EnableDetectableAutoRepeat();

// Stops the toolkit from reading the whole keymap again each time keys start coming from
// another keyboard device. The server announces every such switch (XKB NewKeyboardNotify),
// and the toolkit answers each with a full keymap reload (several round trips and a keymap
// compile, tens of milliseconds on a busy machine) before it delivers the key that caused
// it: typically the first key press after start-up. Real keymap changes (setxkbmap,
// xmodmap: XKB MapNotify) still reload it; keys from a second keyboard whose own layout
// differs are read with the first one's.
void KeepKeymapOnKeyboardSwitch();

}  // namespace platform
