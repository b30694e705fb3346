#pragma once
// FakeExitRequest records the exit codes asked for and ends nothing.

#include <mutex>
#include <vector>

#include "app/exit_request.h"

namespace vellumark {

class FakeExitRequest final : public ExitRequest {
 public:
  void request_exit(int code) override {
    std::lock_guard hold(mutex_);
    codes_.push_back(code);
  }

  // The codes asked for so far, in order.
  std::vector<int> codes() {
    std::lock_guard hold(mutex_);
    return codes_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> codes_;
};

}  // namespace vellumark
