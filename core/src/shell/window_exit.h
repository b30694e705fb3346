#pragma once
// The program's end on a command's request (app/exit_request.h), through the window's own close.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/exit_request.h"

namespace vellumark {

// THREAD SAFETY: request_exit may be called from any thread; `close` runs on the GTK main thread.
class WindowExit final : public ExitRequest {
 public:
  // `close` starts the window's close on the main thread (or, with no window left, ends the
  // application's loop); it runs at the loop's next turn after the first request, and never once
  // this object is gone.
  explicit WindowExit(std::function<void()> close);
  ~WindowExit() override;
  WindowExit(const WindowExit&) = delete;
  WindowExit& operator=(const WindowExit&) = delete;

  // Keeps the first code and has the window closed; later requests change nothing.
  void request_exit(int code) override;

  // The code the process ends with, when an end was requested.
  std::optional<int> requested_code() const;

 private:
  std::shared_ptr<std::function<void()>> close_;  // the posted close holds only a weak reference
  mutable std::mutex mutex_;                      // guards code_
  std::optional<int> code_;
};

}  // namespace vellumark
