#include "base/clock.h"

#include <algorithm>
#include <chrono>

namespace vellumark {

std::int64_t SystemClock::now_unix_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::now_unix_millis() const {
  using namespace std::chrono;
  auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return millis < 0 ? 0 : millis;
}

std::int64_t Clock::now_unix_millis() const {
  std::int64_t seconds = now_unix_seconds();
  return seconds < 0 ? 0 : seconds * 1000;
}

std::chrono::steady_clock::time_point Clock::monotonic_now() const {
  return std::chrono::steady_clock::now();
}

std::string now_timestamp(const Clock& clock) {
  return std::to_string(std::max<std::int64_t>(0, clock.now_unix_seconds()));
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace vellumark
