// The run loop: stage order, stopping, and bounded nesting when re-entered from a pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/RunLoop.h"

namespace {

class RecordingStages : public game::LoopStages {
 public:
  std::string log;
  std::function<void()> onEvents = [] {};
  int eventsDepth = 0;
  int maxEventsDepth = 0;

  void Setup() override { log += 'S'; }
  void CheckKeys() override { log += 'K'; }
  void Animate() override { log += 'A'; }
  void Draw() override { log += 'D'; }
  void ProcessEvents() override {
    log += 'E';
    ++eventsDepth;
    maxEventsDepth = std::max(maxEventsDepth, eventsDepth);
    onEvents();
    --eventsDepth;
  }
};

// A loop, its recording stages, the running flag and the passes counted by the stages'
// event handler, which each test sets.
class RunLoop : public testing::Test {
 protected:
  game::RunLoop loop;
  RecordingStages stages;
  bool running = true;
  int passes = 0;
};

TEST_F(RunLoop, NotRunningOnlySetsUp) {
  running = false;
  loop.Run(stages, running);
  EXPECT_EQ(stages.log, "S");
}

TEST_F(RunLoop, PassesInOrderUntilStoppedFromInsideAPass) {
  stages.onEvents = [&] {
    if (++passes == 3) running = false;
  };
  loop.Run(stages, running);
  EXPECT_EQ(stages.log, "SKADEKADEKADE");
  // Once it has ended, the loop runs again in full.
  running = true;
  passes = 0;
  stages.log.clear();
  loop.Run(stages, running);
  EXPECT_EQ(stages.log, "SKADEKADEKADE");
}

TEST_F(RunLoop, ReenteringFromAPassSetsUpAtOnceWithoutNesting) {
  stages.onEvents = [&] {
    if (++passes > 5000) running = false;
    loop.Run(stages, running);  // e.g. a pace chosen while running
  };
  loop.Run(stages, running);
  EXPECT_EQ(stages.maxEventsDepth, 1);
  EXPECT_EQ(std::count(stages.log.begin(), stages.log.end(), 'S'), 5002);
  // Every re-entry set up before the next pass began.
  EXPECT_EQ(stages.log.find("ESK") != std::string::npos, true);
  EXPECT_EQ(stages.log.find("EK"), std::string::npos);
}

TEST_F(RunLoop, StartedAgainBeforeTheStoppedLoopEndsItGoesOn) {
  // Pause and Start handled within one pass: the loop on the stack keeps running.
  stages.onEvents = [&] {
    ++passes;
    if (passes == 1) {
      running = false;
      running = true;
      loop.Run(stages, running);
    }
    if (passes == 3) running = false;
  };
  loop.Run(stages, running);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(stages.maxEventsDepth, 1);
}

}  // namespace
