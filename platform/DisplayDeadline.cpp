#include "platform/DisplayDeadline.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// The line is made before the wait starts: the signal handler may only write it.
char gLine[256];
int gLineLength = 0;

void DisplayDidNotAnswer(int) {
  (void)!::write(STDERR_FILENO, gLine, static_cast<size_t>(gLineLength));
  ::_exit(EXIT_FAILURE);
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The display the toolkit connects to: the Wayland one when its platform is asked for, or
// when no X display is set.
const char* DisplayName() {
  const std::string_view platform = Variable("QT_QPA_PLATFORM");
  const char* x11 = Variable("DISPLAY");
  if (platform.starts_with("wayland") || (*x11 == '\0' && !platform.starts_with("xcb")))
    return Variable("WAYLAND_DISPLAY");
  return x11;
}

}  // namespace

DisplayDeadline::DisplayDeadline() {
  gLineLength = std::snprintf(gLine, sizeof gLine, "varlo: the display %s did not answer within %u seconds\n",
                              DisplayName(), kSeconds);
  if (gLineLength < 0 || gLineLength >= static_cast<int>(sizeof gLine)) {  // cut short, still one line
    gLineLength = sizeof gLine - 1;
    gLine[gLineLength - 1] = '\n';
  }
  std::signal(SIGALRM, &DisplayDidNotAnswer);
  ::alarm(kSeconds);
}

DisplayDeadline::~DisplayDeadline() {
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
}

}  // namespace platform
