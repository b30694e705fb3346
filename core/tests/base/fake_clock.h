#pragma once
// A clock that tests set and move by hand: wall time and steady time move together.

#include <chrono>
#include <cstdint>

#include "base/clock.h"

namespace vellumark {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t unix_seconds = 1'700'000'000) : unix_seconds_(unix_seconds) {}

  std::int64_t now_unix_seconds() const override { return unix_seconds_; }
  std::chrono::steady_clock::time_point monotonic_now() const override { return steady_; }

  // Moves both clocks forward.
  void advance(std::chrono::steady_clock::duration by) {
    steady_ += by;
    unix_seconds_ += std::chrono::duration_cast<std::chrono::seconds>(by).count();
  }
  void set_unix_seconds(std::int64_t value) { unix_seconds_ = value; }

 private:
  std::int64_t unix_seconds_;
  std::chrono::steady_clock::time_point steady_{std::chrono::hours(1000)};
};

}  // namespace vellumark
