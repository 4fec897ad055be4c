#include "platform/ErrorOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace platform {

void KeepErrorOutputFromBlocking() {
  std::signal(SIGPIPE, SIG_IGN);
  struct stat status {};
  if (::fstat(STDERR_FILENO, &status) != 0) return;
  if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) return;
  // Opening the descriptor's link makes a new open file description of the same pipe or
  // terminal. It fails for a pipe without a reader, where a write fails at once anyway.
  const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  ::dup2(own, STDERR_FILENO);  // the copy on stderr is inherited by no program started
  ::close(own);
}

}  // namespace platform
