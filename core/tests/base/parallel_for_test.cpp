#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vellumark {
namespace {

TEST(ParallelFor, CoversEveryItemExactlyOnce) {
  const struct {
    std::size_t count, min_per_range;
  } cases[] = {{0, 4}, {1, 4}, {3, 4}, {5, 1}, {1000, 0}, {1000, 7}, {100003, 256}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> seen(c.count);
    parallel_for(c.count, c.min_per_range, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      ASSERT_LE(end, c.count);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(seen[i].load(), 1) << "item " << i << " of " << c.count;
    }
  }
}

TEST(ParallelFor, RethrowsAFailureOnlyOnceEveryRangeHasFinished) {
  std::atomic<std::size_t> done{0};
  EXPECT_THROW(parallel_for(4096, 1,
                            [&](std::size_t begin, std::size_t end) {
                              if (begin == 0) throw std::runtime_error("first range failed");
                              done += end - begin;
                            }),
               std::runtime_error);
  std::size_t first_range_end = 0;
  parallel_for(4096, 1, [&](std::size_t begin, std::size_t end) {
    if (begin == 0) first_range_end = end;
  });
  EXPECT_EQ(done.load(), 4096 - first_range_end);
}

}  // namespace
}  // namespace vellumark
