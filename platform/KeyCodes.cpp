/*
 * Maps toolkit keys to game key codes, with named keys through a switch, digits and letters passed
 * through unchanged, and everything else -1. Modifiers become a bit set.
 */
#include "platform/KeyCodes.h"

#include "game/KeyTable.h"

namespace platform {

int KeyCodeFromQt(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Escape:
      return game::kKeyEscape;
    case Qt::Key_Left:
      return game::kKeyLeft;
    case Qt::Key_Up:
      return game::kKeyUp;
    case Qt::Key_Right:
      return game::kKeyRight;
    case Qt::Key_Down:
      return game::kKeyDown;
    default:
      break;
  }
  // Digits and letters share their codes with the toolkit's: ASCII '0'..'9', 'A'..'Z'.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  return -1;
}

int ShiftStateFromQt(Qt::KeyboardModifiers modifiers) {
  // Bits are ORed, so Shift with Alt gives 1 | 4 = 5 and Ctrl alone gives 2. Other modifiers add
  // nothing.
  return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) | (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

}  // namespace platform
