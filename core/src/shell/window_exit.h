#pragma once
// The program's end on a command's request (lib/program_exit.h), through the window's own close.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/program_exit.h"

namespace vellumark {

// THREAD SAFETY: request_exit may be called from any thread; `close` runs on the GTK main thread.
class ShellExit final : public ProgramExit {
 public:
  // `close` starts the window's close on the main thread (or, with no window left, ends the
  // application's loop); it runs at the loop's next turn after the first request, and never once
  // this object is gone.
  explicit ShellExit(std::function<void()> close);
  ~ShellExit() override;
  ShellExit(const ShellExit&) = delete;
  ShellExit& operator=(const ShellExit&) = delete;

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
