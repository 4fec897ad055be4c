/*
 * Maps a key event's physical key name to a key code by comparing strings: Escape and the four
 * arrows by name, then letters and digits by their ASCII value.
 */
#include "web/PageKeys.h"

#include "game/KeyTable.h"

namespace web {

int KeyCodeFromPage(std::string_view code) {
  if (code == "Escape") return game::kKeyEscape;
  if (code == "ArrowLeft") return game::kKeyLeft;
  if (code == "ArrowUp") return game::kKeyUp;
  if (code == "ArrowRight") return game::kKeyRight;
  if (code == "ArrowDown") return game::kKeyDown;
  // "KeyA".."KeyZ" and "Digit0".."Digit9" share their codes with ASCII 'A'..'Z', '0'..'9'.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  // Any other name, including an empty one or a lowercase "Keya", gives -1.
  return -1;
}

}  // namespace web
