/*
 * Drives each pass of the loop through the stages, and counts nesting depth so that inner calls
 * return early.
 */
#include "game/RunLoop.h"

namespace game {

void RunLoop::Run(LoopStages& stages, const bool& running) {
  stages.Setup();
  if (depth_ > 0) return;

  // Lowers depth_ on any exit, a thrown stage included, so a later call still loops instead of
  // passing for a nested one.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
  } guard(depth_);

  while (running) {
    stages.CheckKeys();
    stages.Animate();
    stages.Draw();
    stages.ProcessEvents();
  }
}

}  // namespace game
