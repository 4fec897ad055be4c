#include "platform/DisplayLoss.h"

#include <unistd.h>

#include <QLatin1String>
#include <QString>
#include <cstdlib>

// The X headers define macros (Bool, Status, ...) that clash with the toolkit's names:
// they must come after every toolkit header.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace platform {
namespace {

int LostWhileConnecting(Display*) { EndForLostDisplay(); }

}  // namespace

void EndForLostDisplayWhileConnecting() { XSetIOErrorHandler(&LostWhileConnecting); }

bool SaysDisplayIsLost(const QString& message) {
  // The beginning both of the toolkit's messages share.
  return message.startsWith(QLatin1String("The X11 connection broke"));
}

void EndForLostDisplay() {
  constexpr char kLine[] = "varlo: the connection to the display was lost\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  ::_exit(EXIT_FAILURE);
}

}  // namespace platform
