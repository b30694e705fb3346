#pragma once
// The time source of the core, passed in so that tests can set the clock.

#include <chrono>
#include <cstdint>
#include <string>

namespace vellumark {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since the Unix epoch.
  virtual std::int64_t now_unix_seconds() const = 0;
  // Whole milliseconds since the Unix epoch; 0 for a moment before it. The default is the seconds
  // times 1000, which is what a test clock set in seconds means.
  virtual std::int64_t now_unix_millis() const;
  // A moment on a clock that never goes back, for measuring ages (file tokens). The default
  // reads the system's steady clock; a test clock overrides it to move time by hand.
  virtual std::chrono::steady_clock::time_point monotonic_now() const;
};

// The system's wall clock.
class SystemClock final : public Clock {
 public:
  std::int64_t now_unix_seconds() const override;
  std::int64_t now_unix_millis() const override;
};

// One SystemClock for callers that have no application handle (the window's drop hook).
const Clock& system_clock();

// The clock's whole Unix seconds in decimal; "0" for a time before 1970.
std::string now_timestamp(const Clock& clock);

}  // namespace vellumark
