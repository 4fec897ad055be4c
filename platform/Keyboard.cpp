#include "platform/Keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>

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

namespace {

// Drops the server's NewKeyboardNotify events that only announce a switch of the device
// keys come from. The server sends those as if answering an XKB SetMap request; a new key
// map loaded by a client (setxkbmap's GetKbdByName) names its own request and passes.
class KeyboardSwitchFilter : public QAbstractNativeEventFilter {
 public:
  KeyboardSwitchFilter(int xkbOpcode, int xkbEventBase) : opcode_(xkbOpcode), eventBase_(xkbEventBase) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t") return false;
    // An X event as it came over the wire (32 bytes): its type (the top bit marks events
    // sent by clients), the XKB event's kind, and for NewKeyboardNotify the request that
    // caused it at bytes 14 and 15.
    const auto* event = static_cast<const std::uint8_t*>(message);
    return (event[0] & 0x7F) == eventBase_ && event[1] == XkbNewKeyboardNotify && event[14] == opcode_ &&
           event[15] == X_kbSetMap;
  }

 private:
  int opcode_;
  int eventBase_;
};

}  // namespace

void KeepKeymapOnKeyboardSwitch() {
  Display* display = ToolkitDisplay();
  if (display == nullptr) return;
  int opcode = 0;
  int eventBase = 0;
  int errorBase = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return;
  // Lives as long as the program: the toolkit keeps a pointer to it.
  static KeyboardSwitchFilter filter(opcode, eventBase);
  qGuiApp->installNativeEventFilter(&filter);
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
