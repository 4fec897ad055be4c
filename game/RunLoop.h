#pragma once
// The run loop: set-up, then pass after pass of keys, animation, drawing and events.

namespace game {

// What one pass of the loop is made of; the window supplies the stages.
class LoopStages {
 public:
  virtual void Setup() = 0;
  virtual void CheckKeys() = 0;
  virtual void Animate() = 0;
  virtual void Draw() = 0;
  // Lets the window system deliver every pending event; handlers run inside it and may
  // enter Run again.
  virtual void ProcessEvents() = 0;

 protected:
  ~LoopStages() = default;
};

class RunLoop {
 public:
  // Runs Setup, then passes while `running` is true (tested before every pass). Called
  // again from inside a pass (a handler that re-applies the set-up while the loop runs),
  // it runs Setup and returns: the loop already on the stack goes on with the fresh
  // set-up from its next pass, and the nesting never grows.
  void Run(LoopStages& stages, const bool& running);

 private:
  int depth_ = 0;
};

}  // namespace game
