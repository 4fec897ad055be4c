#include "platform/Keyboard.h"

#include <QGuiApplication>
#include <algorithm>

// The X headers define macros (Bool, Status, ...) that clash with the toolkit's names:
// they must come after every toolkit header.
// clang-format off
#include <X11/XKBlib.h>
// clang-format on

namespace platform {
namespace {

Display* ToolkitDisplay() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

void EnableDetectableAutoRepeat() {
  Display* display = ToolkitDisplay();
  if (display == nullptr) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
}

void KeepKeymapOnKeyboardSwitch() {
  Display* display = ToolkitDisplay();
  if (display == nullptr) return;
  // The toolkit's connection selected NewKeyboardNotify, MapNotify and StateNotify when it
  // started; this clears only the first, on the same connection.
  XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask, 0);
  XFlush(display);
}

int HeldKeys::Press(std::uint32_t scanCode, int keyCode) {
  if (scanCode == 0) return keyCode;
  const auto held =
      std::find_if(held_.begin(), held_.end(), [scanCode](const auto& key) { return key.first == scanCode; });
  if (held != held_.end()) return held->second;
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
