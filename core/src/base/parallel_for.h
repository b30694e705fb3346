#pragma once
// Spreads independent work on the items of a list over the processor's cores: for work that is
// heavy in total but cheap per item, such as checking every card of a broker's client list.

#include <cstddef>
#include <functional>

namespace vellumark {

// Calls `range(begin, end)` on disjoint ranges that together cover [0, count), at most one range
// per core and none shorter than `min_per_range` items (except the last), and returns once every
// call has finished. The calling thread takes the first range. An exception thrown by a call is
// rethrown here after all calls have finished (the first one, when several throw).
void parallel_for(std::size_t count, std::size_t min_per_range,
                  const std::function<void(std::size_t begin, std::size_t end)>& range);

}  // namespace vellumark
