#include "platform/X11Keyboard.h"

#include <QGuiApplication>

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

}  // namespace platform
