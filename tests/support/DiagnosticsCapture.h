/*
 * Collects every line sent to the audio diagnostics sink while the object lives, into a record
 * shared with the installed sink lambda. Lines() copies the lines out under the mutex, and
 * WaitFor() sleeps on the condition variable until a matching line arrives or the timeout passes.
 * The destructor installs an empty sink, so only one capture should be alive at a time.
 */
#pragma once
// The music layer's diagnostics, captured for a test: every line said while it lives.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/Diagnostics.h"

namespace audiotest {

class DiagnosticsCapture {
 public:
  DiagnosticsCapture() {
    // The lambda holds its own shared_ptr to the record, so the record stays valid for as long as
    // the sink keeps the lambda.
    audio::SetDiagnosticsSink([record = record_](const std::string& line) {
      {
        std::lock_guard lock(record->mutex);
        record->lines.push_back(line);
      }
      // The notification comes after the lock is released, so a woken waiter does not block again
      // on the mutex.
      record->changed.notify_all();
    });
  }
  ~DiagnosticsCapture() { audio::SetDiagnosticsSink({}); }
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

  std::vector<std::string> Lines() const {
    std::lock_guard lock(record_->mutex);
    return record_->lines;
  }

  // Waits up to `timeout` until some line said is `wanted`.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted,
               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(record_->mutex);
    // The predicate rescans every line on each wake, so a matching line said before WaitFor() was
    // called also counts.
    return record_->changed.wait_for(lock, timeout, [&] {
      for (const std::string& line : record_->lines) {
        if (wanted(line)) return true;
      }
      return false;
    });
  }

 private:
  struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace audiotest
