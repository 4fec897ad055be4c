#include "platform/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// Files the program opens before and while its window starts (standard streams, the
// display, the toolkit's plugins, the event loop's wake-up pipes), measured on X11: with
// fewer, the toolkit's event loop aborts, or a plugin fails to load with a message.
constexpr rlim_t kWindowNeeds = 8;
// Enough for the window, the music and its sound server, with room to spare.
constexpr rlim_t kComfortable = 256;

}  // namespace

bool EnoughFileDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing known: go on
  if (limit.rlim_cur < kComfortable && limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = std::min(kComfortable, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur >= kWindowNeeds) return true;
  std::fprintf(stderr, "varlo: only %llu files may be open at once; the window needs %llu\n",
               static_cast<unsigned long long>(limit.rlim_cur),
               static_cast<unsigned long long>(kWindowNeeds));
  return false;
}

}  // namespace platform
