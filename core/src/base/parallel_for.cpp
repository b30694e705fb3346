/*
 * Splits [0, count) into equal shares, starts a jthread for each share after the first, and runs
 * the first on the caller. The jthreads' destructors join them before any caught exception is
 * rethrown.
 */
#include "base/parallel_for.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumark {

void parallel_for(std::size_t count, std::size_t min_per_range,
                  const std::function<void(std::size_t begin, std::size_t end)>& range) {
  if (count == 0) return;
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // At most one range per core, else count / min_per_range, never fewer than one: count 10, min 4,
  // 8 cores gives 2 ranges, share 5.
  std::size_t ranges =
      std::min(cores, std::max<std::size_t>(1, count / std::max<std::size_t>(1, min_per_range)));
  std::size_t share = (count + ranges - 1) / ranges;
  std::mutex mutex;
  std::exception_ptr first_failure;
  auto guarded = [&](std::size_t begin, std::size_t end) {
    try {
      range(begin, end);
    } catch (...) {
      // The lock is needed because several ranges may throw at once; only the first exception is
      // kept.
      std::lock_guard lock(mutex);
      if (!first_failure) first_failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    for (std::size_t begin = share; begin < count; begin += share) {
      workers.emplace_back(guarded, begin, std::min(begin + share, count));
    }
    guarded(0, std::min(share, count));
  }  // joins every worker
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace vellumark
