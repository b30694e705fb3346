#pragma once
// The time source of the core, passed in so that tests can set the clock.

#include <cstdint>

namespace vellumark {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since the Unix epoch.
  virtual std::int64_t now_unix_seconds() const = 0;
};

// The system's wall clock.
class SystemClock final : public Clock {
 public:
  std::int64_t now_unix_seconds() const override;
};

}  // namespace vellumark
