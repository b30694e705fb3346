/*
 * Copies of a Completion share one State, and its atomic flag lets only the first finish call
 * through, so a request gets at most one answer.
 */
#include "lib/command.h"

#include <atomic>

namespace vellumark {

struct Completion::State {
  std::function<void(Step)> finish;
  std::atomic<bool> finished{false};

  ~State() {
    // Runs when the last copy is gone, so a request never finished still answers, with a failure.
    if (!finished.exchange(true)) {
      finish([]() -> Result<Reply> { return fail("the request was dropped"); });
    }
  }
};

Completion::Completion(std::function<void(Step)> finish)
    : state_(std::make_shared<State>(std::move(finish))) {}

void Completion::finish(Step step) const {
  if (state_->finished.exchange(true)) return;
  state_->finish(std::move(step));
}

}  // namespace vellumark
