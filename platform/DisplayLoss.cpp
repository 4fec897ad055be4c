#include "platform/DisplayLoss.h"

#include <unistd.h>

#include <QLatin1String>
#include <QString>
#include <cstdlib>

namespace platform {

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
