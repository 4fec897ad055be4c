#pragma once
// A display that accepts the connection and then never answers must not hold the
// program forever.

namespace platform {

// While one exists, the toolkit has this long to connect to the display; past it, the
// program writes one line on stderr naming the display and ends with exit status 1.
class DisplayDeadline {
 public:
  static constexpr unsigned kSeconds = 5;

  DisplayDeadline();
  ~DisplayDeadline();
  DisplayDeadline(const DisplayDeadline&) = delete;
  DisplayDeadline& operator=(const DisplayDeadline&) = delete;
};

}  // namespace platform
