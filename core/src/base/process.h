#pragma once
// Running an outside program and collecting what it prints. The program is started directly from
// an argument vector (never through a shell), with its standard input on /dev/null, no file
// descriptor of ours beyond the two output pipes and those the request hands it, default signal
// handling, a process group of its own, so that a time limit or a stray grandchild can be ended as
// a whole, and, when asked, a limit on its memory. It ends with this program: should the program be
// killed while it runs, the kernel kills it too (the signal on its parent's death, which the kernel
// sends when the thread that started it ends; run_process keeps that thread waiting until the
// program has ended). Programs meant to outlive this one (start_detached) carry no such signal.
//
// THREAD SAFETY: run_process() may be called from any thread; it keeps no state between calls. It
// reads the process environment, which the program does not change once threads exist.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vellumark {

// The code a child ends with when it never became its program: a step before the program failed,
// or the process that started it, which the program was to end with, was gone already.
inline constexpr int kChildNeverStarted = 127;

// What to run and how.
struct ProcessRequest {
  std::filesystem::path program;  // the program file; used as given (no PATH search)
  std::vector<std::string>
      args{};  // the arguments after the program's name, each reaching it whole
  std::optional<std::filesystem::path> working_dir{};  // nullopt: the caller's working folder
  // Changes to the inherited environment, applied in order: a value sets the variable, nullopt
  // removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env_changes{};
  // How long the program may run. When it is over, the program's whole process group is killed.
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
  // The most bytes kept of each output. A program whose standard output goes past it is stopped
  // (its group killed) and its output kept up to the cap; standard error past it is read and
  // dropped, so the program never blocks on it.
  std::size_t output_cap = std::numeric_limits<std::size_t>::max();
  // The most address space the program may take, in bytes (RLIMIT_AS, set in the child before
  // the program starts); nullopt: the caller's own limit. A program past it sees its allocations
  // fail, and most then end by a signal (SIGABRT, SIGSEGV) or with an error.
  std::optional<std::uint64_t> memory_limit{};
  // Open descriptors of ours the program keeps, at the same numbers (each 3 or above): a file
  // this program holds reaches it as "/proc/self/fd/N" (files/regular_file.h), so it reads the
  // very file held, whatever its path names meanwhile. Every other descriptor is closed.
  std::vector<int> handed_descriptors{};
};

// How a started program ended and what it printed.
struct ProcessOutcome {
  std::optional<int> exit_code;  // the exit status of a normal exit
  std::optional<int> signal;     // the signal that ended it otherwise
  bool timed_out = false;        // the time limit was reached and the group was killed
  bool output_capped = false;    // standard output passed the cap and the group was killed
  std::string out;               // everything it wrote to standard output (raw bytes)
  std::string err;               // everything it wrote to standard error (raw bytes)
};

// Starts `request.program` and waits until it has ended, reading both outputs at the same time
// (a program that fills one pipe while we wait on the other never blocks). When the program
// itself has ended, whatever is left of its process group (a grandchild it left behind) is
// killed, so the call never waits on a leftover holding the pipes. Memory stays within the output
// cap of each stream, whatever the program prints. Fails only when the program
// cannot be started, with the operating system's error text ("... (os error N)"); every ending
// after a start, the time limit included, is an outcome.
Result<ProcessOutcome> run_process(const ProcessRequest& request);

// Starts `request.program` and returns its process id without waiting: for a program that is to
// outlive this one. It gets a session of its own (no controlling terminal, out of reach of
// signals sent to our group), standard input, output and error on /dev/null, default signal
// handling and no file descriptor of ours. The time limit is not used. The caller reaps it
// (waitpid) or leaves that to the system once this process has ended. Fails only when the program
// cannot be started, with the operating system's error text.
Result<int> start_detached(const ProcessRequest& request);

// The first entry of `path_variable` (":"-separated, as in PATH) that holds an executable regular
// file called `name`; entries that are empty or not absolute are skipped, since they would name
// the current folder. Searched in this process, without a shell. nullopt when none has it.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_variable);

}  // namespace vellumark
