#pragma once
// Counts the passes of a run loop from outside it: every pass repaints the view at once,
// so each paint event the view receives is one pass. On SIGUSR1 the probe prints one line
// on stdout at the next pass:
//
//   passes <count> steps <count> x <PlayerX> held_ms <last Right hold> t_ns <monotonic>
//
// t_ns is CLOCK_MONOTONIC in nanoseconds, the clock Python's time.monotonic reads.

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>

class PassProbe : public QObject {
 public:
  // What the program adds to the line: steps taken and the player's left edge.
  struct Extra {
    std::int64_t steps = 0;
    float x = 0.0f;
  };

  // `afterPass` runs at every pass, before a requested line is printed.
  explicit PassProbe(QWidget* view, std::function<Extra()> afterPass = {})
      : QObject(view), afterPass_(std::move(afterPass)) {
    view->installEventFilter(this);
    std::signal(SIGUSR1, [](int) { Requested().store(true, std::memory_order_relaxed); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
        ++passes_;
        if (afterPass_) extra_ = afterPass_();
        if (Requested().exchange(false, std::memory_order_relaxed)) Report();
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Right && !key->isAutoRepeat()) {
          if (event->type() == QEvent::KeyPress) {
            if (pressedAt_ == 0) pressedAt_ = Now();
          } else if (pressedAt_ != 0) {
            heldNs_ = Now() - pressedAt_;
            pressedAt_ = 0;
          }
        }
        break;
      }
      default:
        break;
    }
    return false;  // the view still gets every event
  }

 private:
  static std::atomic<bool>& Requested() {
    static std::atomic<bool> requested{false};
    return requested;
  }

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Report() const {
    std::printf("passes %lld steps %lld x %.3f held_ms %.3f t_ns %lld\n", static_cast<long long>(passes_),
                static_cast<long long>(extra_.steps), static_cast<double>(extra_.x),
                static_cast<double>(heldNs_) / 1e6, static_cast<long long>(Now()));
    std::fflush(stdout);
  }

  std::function<Extra()> afterPass_;
  Extra extra_;
  std::int64_t passes_ = 0;
  std::int64_t pressedAt_ = 0;
  std::int64_t heldNs_ = 0;
};
