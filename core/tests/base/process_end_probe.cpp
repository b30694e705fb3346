// A probe of whether a program started through base/process.h ends with the process that started
// it: usage `process_end_probe wait|detach <pid file>`. The probe takes in the orphans of its
// descendants (a child subreaper), starts a host process that starts a program from a thread of
// its own, with run_process ("wait") or start_detached ("detach"); the program writes its
// process id into <pid file> and sleeps. Once it runs, the probe kills the host with SIGKILL, then
// sends the orphaned program SIGTERM and collects it. It prints the signal the program ended by:
// 9 when the kernel killed it as its starter died (the SIGTERM came too late), 15 when it was
// still running. Anything else ends the probe with 2 and a line on standard error.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "base/process.h"

namespace {

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "process_end_probe: %s\n", what);
  std::exit(2);
}

// The host: starts the program from a thread that lives on, as the program's workers do.
[[noreturn]] void host(bool detach, const std::string& pid_file) {
  const vellumark::ProcessRequest request{
      "/bin/sh",
      {"-c", "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\" && exec sleep 600", pid_file}};
  std::thread starter([&] {
    if (detach) {
      (void)vellumark::start_detached(request);
    } else {
      (void)vellumark::run_process(request);
    }
  });
  starter.detach();
  for (;;) ::pause();
}

// The program's process id, once it has written it (the file appears whole, by a rename).
pid_t program_pid(const std::string& pid_file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(pid_file);
    pid_t pid = 0;
    if (file >> pid) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  give_up("the program never wrote its process id");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "wait") != 0 && std::strcmp(argv[1], "detach") != 0)) {
    give_up("usage: process_end_probe wait|detach <pid file>");
  }
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) give_up("cannot become a subreaper");
  const pid_t host_pid = ::fork();
  if (host_pid < 0) give_up("cannot fork");
  if (host_pid == 0) host(std::strcmp(argv[1], "detach") == 0, argv[2]);
  const pid_t program = program_pid(argv[2]);
  ::kill(host_pid, SIGKILL);
  if (::waitpid(host_pid, nullptr, 0) != host_pid) give_up("the host was not collected");
  // The kernel sends its signal while the host ends, before the host can be collected: a program
  // that ends with it has SIGKILL pending by now, and this SIGTERM comes after it.
  ::kill(program, SIGTERM);
  int status = 0;
  if (::waitpid(program, &status, 0) != program) give_up("the program is not the probe's orphan");
  if (!WIFSIGNALED(status)) give_up("the program exited by itself");
  std::printf("%d\n", WTERMSIG(status));
  return 0;
}
