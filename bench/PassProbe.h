#pragma once
// Counts from outside a run loop what the benchmarks read of it. Every pass ends by
// processing the pending events without waiting, and the event dispatcher announces
// each such call (QAbstractEventDispatcher::awake): after each announcement the probe
// runs the program's own `afterPass`. Paints of the view are counted: they are the frames
// presented. On SIGUSR1 the probe prints one line on stdout at the next pass:
//
//   presents <count> steps <count> x <PlayerX> t_ns <monotonic>
//
// where steps and x come from `afterPass`, and t_ns is CLOCK_MONOTONIC in nanoseconds,
// the clock Python's time.monotonic reads.

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

class PassProbe : public QObject {
 public:
  // What the program adds to the line: steps taken and the player's left edge.
  struct Extra {
    std::int64_t steps = 0;
    float x = 0.0f;
  };

  PassProbe(QWidget* view, std::function<Extra()> afterPass)
      : QObject(view), afterPass_(std::move(afterPass)) {
    view->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(QThread::currentThread()), &QAbstractEventDispatcher::awake,
            this, [this] { Pass(); });
    std::signal(SIGUSR1, [](int) { Requested().store(true, std::memory_order_relaxed); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++presents_;
    return false;  // the view still gets every event
  }

 private:
  static std::atomic<bool>& Requested() {
    static std::atomic<bool> requested{false};
    return requested;
  }

  void Pass() {
    extra_ = afterPass_();
    if (!Requested().exchange(false, std::memory_order_relaxed)) return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    std::printf("presents %lld steps %lld x %.3f t_ns %lld\n", static_cast<long long>(presents_),
                static_cast<long long>(extra_.steps), static_cast<double>(extra_.x),
                static_cast<long long>(now));
    std::fflush(stdout);
  }

  std::function<Extra()> afterPass_;
  Extra extra_;
  std::int64_t presents_ = 0;
};
