#pragma once
// The launcher's own work (the program vellumark-update-launcher): wait until the program that
// started it has ended, run the installer with "/S" and wait for it, then start the program again.
// The program starts it with start_detached, so it runs in a session of its own with its standard
// streams on /dev/null.

#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// What the launcher was asked to do: its arguments PID INSTALLER PROGRAM.
struct LaunchOrder {
  int pid = 0;                      // the program's process, which started the launcher
  std::filesystem::path installer;  // the verified installer, absolute
  std::filesystem::path program;    // the program's executable, absolute
};

// Reads the arguments after the launcher's own name. Fails with a short English text (the
// launcher's only reader is a developer) unless there are exactly three: a positive decimal
// process id and two absolute paths.
Result<LaunchOrder> read_launch_order(std::span<const char* const> args);

// Returns once process `pid`, which must be this process's parent, has ended. The end of a parent
// is what moves a child to another parent, so the test cannot mistake a later process that reuses
// the id; the wait itself is on a pidfd, or a look every 50 ms where the kernel has none. A parent
// that has handed its children on but not yet quite ended gets up to 5 s more on the pidfd.
void wait_for_parent_end(int pid);

// The launcher's whole run: the wait, the installer with exactly "/S" (waited for without a time
// limit), then the program without arguments. The program starts again whatever the installer
// did, so the broker is never left without it. Returns the launcher's exit code: 0 when both
// started, 1 otherwise.
int run_launch(const LaunchOrder& order);

}  // namespace vellumark
