#include "updater/update_launcher.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "base/process.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<LaunchOrder> read_launch_order(std::span<const char* const> args) {
  if (args.size() != 3) return fail("usage: vellumark-update-launcher PID INSTALLER PROGRAM");
  LaunchOrder order;
  const std::string_view pid_text = args[0];
  auto [end, error] =
      std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), order.pid);
  if (error != std::errc() || end != pid_text.data() + pid_text.size() || order.pid <= 0) {
    return fail("not a process id: " + std::string(pid_text));
  }
  order.installer = args[1];
  order.program = args[2];
  if (!order.installer.is_absolute() || !order.program.is_absolute()) {
    return fail("the installer and the program must be absolute paths");
  }
  return order;
}

namespace {

// How long a parent that has already handed its children on gets to finish ending.
constexpr int kEndingGraceMs = 5000;

}  // namespace

void wait_for_parent_end(int pid) {
  // Through syscall(): this C library's header declares the wrapper without C linkage for C++.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const bool still_parent = ::getppid() == pid;
  if (fd >= 0) {
    // Still the parent: the descriptor names it, and the wait is as long as it runs. No longer the
    // parent: it is ending, since a process hands its children on before it has quite ended (its
    // files are closed by then, its memory may not be), or it has ended and the id may already
    // name another process; a short wait lets the first finish and bounds the second.
    pollfd ended{fd, POLLIN, 0};
    while (::poll(&ended, 1, still_parent ? -1 : kEndingGraceMs) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return;
  }
  if (!still_parent) return;  // ended already (or never our parent)
  while (::getppid() == pid) ::usleep(50'000);
}

int run_launch(const LaunchOrder& order) {
  wait_for_parent_end(order.pid);
  ProcessRequest installer;
  installer.program = order.installer;
  // "/S" is the switch of an unattended install that every installer the maker signs accepts: by
  // now the program has ended and nobody watches the installer, so it must ask no questions. It
  // is the only thing the launcher passes on; nothing from the program's data reaches the
  // installer's command line.
  installer.args = {"/S"};
  Result<int> installing = start_detached(installer);
  if (installing) {
    int status = 0;
    while (::waitpid(*installing, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ProcessRequest program;
  program.program = order.program;
  Result<int> restarted = start_detached(program);
  return installing && restarted ? 0 : 1;
}

}  // namespace vellumark
