#include "platform/AutoRepeat.h"

#include <QGuiApplication>

// The X headers define macros (Bool, Status, ...) that clash with the toolkit's names:
// they must come after every toolkit header.
// clang-format off
#include <X11/XKBlib.h>
// clang-format on

namespace platform {

void EnableDetectableAutoRepeat() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}

}  // namespace platform
