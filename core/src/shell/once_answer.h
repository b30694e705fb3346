#pragma once
// The answer of a request that the window's loop ends (a dialog, a print): given at most once,
// by whichever comes first of the request's own end, a failure to start it, or the window's loop
// ending (shut_down of the service that owns it).
//
// THREAD SAFETY: give() may be called from any thread; the answer runs on the caller's thread,
// outside the lock.

#include <functional>
#include <mutex>
#include <utility>

namespace vellumark {

template <class Value>
class OnceAnswer {
 public:
  explicit OnceAnswer(std::function<void(Value)> answered) : answered_(std::move(answered)) {}
  OnceAnswer(const OnceAnswer&) = delete;
  OnceAnswer& operator=(const OnceAnswer&) = delete;

  // Hands `value` on unless the answer was given already.
  void give(Value value) {
    std::function<void(Value)> answered;
    {
      std::lock_guard hold(mutex_);
      answered.swap(answered_);
    }
    if (answered) answered(std::move(value));
  }

 private:
  std::mutex mutex_;
  std::function<void(Value)> answered_;  // empty once given
};

}  // namespace vellumark
