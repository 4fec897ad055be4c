/*
 * Keeps one process-wide flag under a mutex: Hold sets it, Release clears it and wakes every
 * waiter, and a waiting worker rechecks its cancel flag at least every 10 ms until the flag clears
 * or the limit passes.
 */
#include "audio/LoadingGate.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace audio {
namespace {

std::mutex gMutex;
std::condition_variable gOpened;
bool gHeld = false;

// How often a waiting worker looks at its cancel flag, which is signalled elsewhere.
constexpr std::chrono::milliseconds kCancelPoll{10};

}  // namespace

void HoldBackgroundLoading() {
  std::lock_guard lock(gMutex);
  gHeld = true;
}

void ReleaseBackgroundLoading() {
  {
    std::lock_guard lock(gMutex);
    gHeld = false;
  }
  gOpened.notify_all();
}

bool WaitForLoadingGate(const std::atomic<bool>& cancel) {
  const auto deadline = std::chrono::steady_clock::now() + kLoadingHoldLimit;
  std::unique_lock lock(gMutex);
  while (gHeld && !cancel) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    gOpened.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kCancelPoll, deadline - now));
  }
  // The limit being reached is not reported: a worker that waited it out goes on as if the gate
  // had opened.
  return !cancel;
}

}  // namespace audio
