#pragma once
// Counts the passes of a run loop from outside it. Every pass ends by processing the
// pending events without waiting, and the event dispatcher announces each such call
// (QAbstractEventDispatcher::awake), so each announcement while the loop runs is one
// pass. Paints of the view are counted apart: they are the frames presented. On SIGUSR1
// the probe prints one line on stdout at the next pass:
//
//   passes <count> presents <count> steps <count> x <PlayerX> held_ms <last Right hold>
//   gaps <n1>,<n2>,...,<n20> t_ns <monotonic>
//
// (one line) where n<k> counts the times a pass ended between k and k+1 ms after the one
// before (the last bucket: 20 ms or more): the stretches in which the loop was not running.
//
// t_ns is CLOCK_MONOTONIC in nanoseconds, the clock Python's time.monotonic reads.
//
// With VARLO_PROBE_TRACE set in the environment it also prints, for every arrow key
// press the view receives, one line when the press arrives, one at the end of the first
// pass whose frame differs from the one before (`afterPass` tells), and one with the time
// that pass painted the view (the frame is drawn before the pass processes events):
//
//   key <X server time, ms> <t_ns>
//   pass <t_ns>
//   paint <t_ns>
//
// and, as the toolkit takes each X event of these kinds from its queue, one line with the
// event's code and, for extension events, its first detail byte (XKB's event kind):
//
//   xevent <response type> <detail> <t_ns>
//
// for key presses and releases (2, 3) and every extension event (64 and up).

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

class PassProbe : public QObject, private QAbstractNativeEventFilter {
 public:
  // What the program adds to the line: steps taken, the player's left edge, and a
  // number that changes whenever the frame the program would show changes.
  struct Extra {
    std::int64_t steps = 0;
    float x = 0.0f;
    std::int64_t frame = 0;
  };

  // `afterPass` runs at the end of every pass, before a requested line is printed.
  explicit PassProbe(QWidget* view, std::function<Extra()> afterPass = {})
      : QObject(view), afterPass_(std::move(afterPass)), trace_(std::getenv("VARLO_PROBE_TRACE") != nullptr) {
    view->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(QThread::currentThread()), &QAbstractEventDispatcher::awake,
            this, [this] { Pass(); });
    std::signal(SIGUSR1, [](int) { Requested().store(true, std::memory_order_relaxed); });
    if (trace_) QCoreApplication::instance()->installNativeEventFilter(this);
  }

  ~PassProbe() override {
    if (trace_) QCoreApplication::instance()->removeNativeEventFilter(this);
  }
  PassProbe(const PassProbe&) = delete;
  PassProbe& operator=(const PassProbe&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    // An xcb event starts with its response type (top bit: sent by a client) and a detail byte.
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    const int type = bytes[0] & 0x7F;
    if (type == 2 || type == 3 || type >= 64) {
      std::printf("xevent %d %d %lld\n", type, bytes[1], static_cast<long long>(Now()));
      std::fflush(stdout);
    }
    return false;
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
        ++presents_;
        if (trace_) lastPaint_ = Now();
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) break;
        if (trace_ && event->type() == QEvent::KeyPress && IsArrow(key->key())) {
          std::printf("key %lu %lld\n", static_cast<unsigned long>(key->timestamp()),
                      static_cast<long long>(Now()));
          std::fflush(stdout);
          tracePass_ = true;
        }
        if (key->key() == Qt::Key_Right) {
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
  static bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  }

  static std::atomic<bool>& Requested() {
    static std::atomic<bool> requested{false};
    return requested;
  }

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Pass() {
    ++passes_;
    const std::int64_t now = Now();
    const std::int64_t gapMs = (now - lastPass_) / 1000000;
    if (lastPass_ != 0 && gapMs >= 1)
      ++gaps_[static_cast<std::size_t>(std::min<std::int64_t>(gapMs, kGapBuckets) - 1)];
    lastPass_ = now;
    if (afterPass_) {
      const std::int64_t before = extra_.frame;
      extra_ = afterPass_();
      if (tracePass_ && extra_.frame != before) {
        tracePass_ = false;
        std::printf("pass %lld\npaint %lld\n", static_cast<long long>(Now()),
                    static_cast<long long>(lastPaint_));
        std::fflush(stdout);
      }
    }
    if (Requested().exchange(false, std::memory_order_relaxed)) Report();
  }

  void Report() const {
    std::string gaps;
    for (const std::int64_t count : gaps_) {
      if (!gaps.empty()) gaps.push_back(',');
      gaps.append(std::to_string(count));
    }
    std::printf("passes %lld presents %lld steps %lld x %.3f held_ms %.3f gaps %s t_ns %lld\n",
                static_cast<long long>(passes_), static_cast<long long>(presents_),
                static_cast<long long>(extra_.steps), static_cast<double>(extra_.x),
                static_cast<double>(heldNs_) / 1e6, gaps.c_str(), static_cast<long long>(Now()));
    std::fflush(stdout);
  }

  static constexpr std::int64_t kGapBuckets = 20;

  std::function<Extra()> afterPass_;
  bool trace_;
  bool tracePass_ = false;
  std::int64_t lastPaint_ = 0;
  Extra extra_;
  std::int64_t passes_ = 0;
  std::int64_t lastPass_ = 0;
  std::array<std::int64_t, kGapBuckets> gaps_{};
  std::int64_t presents_ = 0;
  std::int64_t pressedAt_ = 0;
  std::int64_t heldNs_ = 0;
};
