#include "shell/window_exit.h"

#include "shell/bridge.h"

namespace vellumark {

WindowExit::WindowExit(std::function<void()> close)
    : close_(std::make_shared<std::function<void()>>(std::move(close))) {}

WindowExit::~WindowExit() = default;

void WindowExit::request_exit(int code) {
  {
    std::lock_guard hold(mutex_);
    if (code_) return;
    // Kept before the close is posted: should the loop have ended already, the post never runs,
    // and the code is still what the process ends with.
    code_ = code;
  }
  std::weak_ptr<std::function<void()>> close = close_;
  post_to_main_thread([close] {
    if (auto run = close.lock()) (*run)();
  });
}

std::optional<int> WindowExit::requested_code() const {
  std::lock_guard hold(mutex_);
  return code_;
}

}  // namespace vellumark
