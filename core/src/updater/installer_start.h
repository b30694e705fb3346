#pragma once
// Handing a verified installer over to the launcher, a small program of ours installed beside the
// program's executable. It waits until this process has ended, runs the installer silently with
// "/S", waits for it, and starts the program again from the same executable path.
//
// The launcher is a program of its own rather than this one in another mode: it does not keep the
// program's executable open while the installer replaces it, and it starts without a window
// toolkit.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The launcher's file name, beside the program's executable.
inline constexpr std::string_view kLauncherName = "vellumark-update-launcher";

// Starts installers after the program's end (LauncherStarter; a fake in command tests).
// THREAD SAFETY: callable from any thread.
class InstallerStarter {
 public:
  virtual ~InstallerStarter() = default;
  // Arranges for `installer` to run once this process has ended and for the program to start
  // again after it; returns once that is arranged, and this process goes on until it is asked to
  // end. Failure: the operating system's text, and nothing was started.
  virtual Result<void> start_after_exit(const std::filesystem::path& installer) = 0;
};

// The real starter: runs the launcher found beside `executable` (the program's own path, resolved
// when it started, since an installer may replace the file while it runs).
class LauncherStarter final : public InstallerStarter {
 public:
  explicit LauncherStarter(std::filesystem::path executable) : executable_(std::move(executable)) {}
  Result<void> start_after_exit(const std::filesystem::path& installer) override;

 private:
  std::filesystem::path executable_;
};

}  // namespace vellumark
