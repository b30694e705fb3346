/*
 * Wall-clock and monotonic readings taken from the standard chrono clocks; the wall reading drops
 * any fraction of a second.
 */
#include "lib/clock.h"

#include <chrono>

namespace vellumark {

std::int64_t SystemClock::now_unix_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::chrono::steady_clock::time_point Clock::monotonic_now() const {
  return std::chrono::steady_clock::now();
}

}  // namespace vellumark
