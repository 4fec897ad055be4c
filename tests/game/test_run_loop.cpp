// The run loop: stage order, stopping, and bounded nesting when re-entered from a pass.

#include <gtest/gtest.h>

#include <algorithm>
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
  game::RunLoop loop_;
  RecordingStages stages_;
  bool running_ = true;
  int passes_ = 0;
};

TEST_F(RunLoop, NotRunningOnlySetsUp) {
  running_ = false;
  loop_.Run(stages_, running_);
  EXPECT_EQ(stages_.log, "S");
}

TEST_F(RunLoop, PassesInOrderUntilStoppedFromInsideAPass) {
  stages_.onEvents = [&] {
    if (++passes_ == 3) running_ = false;
  };
  loop_.Run(stages_, running_);
  EXPECT_EQ(stages_.log, "SKADEKADEKADE");
  // Once it has ended, the loop runs again in full.
  running_ = true;
  passes_ = 0;
  stages_.log.clear();
  loop_.Run(stages_, running_);
  EXPECT_EQ(stages_.log, "SKADEKADEKADE");
}

TEST_F(RunLoop, ReenteringFromAPassSetsUpAtOnceWithoutNesting) {
  stages_.onEvents = [&] {
    if (++passes_ > 5000) running_ = false;
    loop_.Run(stages_, running_);  // e.g. a pace chosen while running
  };
  loop_.Run(stages_, running_);
  EXPECT_EQ(stages_.maxEventsDepth, 1);
  EXPECT_EQ(std::count(stages_.log.begin(), stages_.log.end(), 'S'), 5002);
  // Every re-entry set up before the next pass began.
  EXPECT_EQ(stages_.log.find("ESK") != std::string::npos, true);
  EXPECT_EQ(stages_.log.find("EK"), std::string::npos);
}

TEST_F(RunLoop, StartedAgainBeforeTheStoppedLoopEndsItGoesOn) {
  // Pause and Start handled within one pass: the loop on the stack keeps running.
  stages_.onEvents = [&] {
    ++passes_;
    if (passes_ == 1) {
      running_ = false;
      running_ = true;
      loop_.Run(stages_, running_);
    }
    if (passes_ == 3) running_ = false;
  };
  loop_.Run(stages_, running_);
  EXPECT_EQ(passes_, 3);
  EXPECT_EQ(stages_.maxEventsDepth, 1);
}

}  // namespace
