/*
 * Pairs each physical key with the code it went down as: Press stores new pairs and answers
 * repeats from them, and Release returns the stored code and erases the pair.
 */
#include "platform/HeldKeys.h"

#include <algorithm>

namespace platform {

int HeldKeys::Press(std::uint32_t scanCode, int keyCode) {
  if (scanCode == 0) return keyCode;
  const auto held =
      std::find_if(held_.begin(), held_.end(), [scanCode](const auto& key) { return key.first == scanCode; });
  if (held != held_.end()) return held->second;
  // A press without a code (-1) is not stored, so its release returns the release's own code.
  if (keyCode >= 0) held_.emplace_back(scanCode, keyCode);
  return keyCode;
}

int HeldKeys::Release(std::uint32_t scanCode, int keyCode) {
  const auto held =
      std::find_if(held_.begin(), held_.end(), [scanCode](const auto& key) { return key.first == scanCode; });
  if (scanCode == 0 || held == held_.end()) return keyCode;
  const int pressed = held->second;
  held_.erase(held);
  return pressed;
}

}  // namespace platform
