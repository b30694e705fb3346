#include "base/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/temp_dir.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::process_alive;
using test_support::read_file;
using test_support::write_fake_program;

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class Process : public ::testing::Test {
 protected:
  fs::path program(const std::string& body) { return write_fake_program(dir.path(), "prog", body); }
  ProcessOutcome run(ProcessRequest request) {
    auto outcome = run_process(request);
    EXPECT_TRUE(outcome.has_value()) << outcome.error();
    return outcome.value_or(ProcessOutcome{});
  }
  // The process id that a fake wrote into `name`, waiting until it is there.
  pid_t pid_in(const std::string& name) {
    for (int i = 0; i < 200; ++i) {
      std::string text = read_file(dir.path() / name);
      if (!text.empty() && text.back() == '\n') return std::stoi(text);
      std::this_thread::sleep_for(milliseconds(10));
    }
    ADD_FAILURE() << "no pid in " << name;
    return -1;
  }
  // Waits a little for `pid` to be gone: a killed process is reaped by whoever adopted it.
  bool ends_soon(pid_t pid) {
    for (int i = 0; i < 300 && process_alive(pid); ++i)
      std::this_thread::sleep_for(milliseconds(10));
    return !process_alive(pid);
  }

  TempDir dir{"vellumark-process"};
};

TEST_F(Process, ArgumentsReachTheProgramWholeWithoutAShell) {
  fs::path prog = program(
      R"(for a in "$@"; do printf '[%s]\n' "$a"; done; pwd; cat; echo "X=${X-unset} Y=${Y-unset}")");
  setenv("Y", "inherited", 1);
  ProcessRequest request{prog, {"-l", " a b ", "", "Паспорт скан.png", "$(echo no)", "*"}};
  request.working_dir = dir.path();
  request.env_changes = {{"X", "set"}, {"Y", std::nullopt}};
  ProcessOutcome outcome = run(request);
  unsetenv("Y");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.out, "[-l]\n[ a b ]\n[]\n[Паспорт скан.png]\n[$(echo no)]\n[*]\n" +
                             dir.path().string() + "\nX=set Y=unset\n");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(Process, BothOutputsAreReadTogetherSoALargeOutputNeverBlocks) {
  // Two megabytes on standard error before anything on standard output: a reader that waited on
  // standard output alone would wait for ever, with the program stuck on a full pipe.
  fs::path prog = program(
      "head -c 2000000 /dev/zero | tr '\\000' e >&2\n"
      "head -c 3000000 /dev/zero | tr '\\000' o\n"
      "head -c 1000000 /dev/zero | tr '\\000' e >&2\n"
      "exit 4");
  ProcessOutcome outcome = run({prog, {}, std::nullopt, {}, std::chrono::seconds(60)});
  EXPECT_EQ(outcome.exit_code, 4);
  EXPECT_EQ(outcome.out, std::string(3000000, 'o'));
  EXPECT_EQ(outcome.err, std::string(3000000, 'e'));
}

TEST_F(Process, HowTheProgramEndedIsReported) {
  const struct {
    const char* body;
    std::optional<int> exit_code;
    std::optional<int> signal;
    const char* out;
  } cases[] = {
      {"echo hi; exit 0", 0, std::nullopt, "hi\n"},
      {"printf partial; exit 3", 3, std::nullopt, "partial"},
      {"exit 255", 255, std::nullopt, ""},
      {"printf 'text before'; kill -9 $$", std::nullopt, SIGKILL, "text before"},
      {"kill -TERM $$", std::nullopt, SIGTERM, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ProcessOutcome outcome = run({program(c.body), {}});
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_FALSE(outcome.timed_out);
  }
}

// Memory stays within the cap whatever a program prints: one that prints without end is stopped
// once its output passes the cap; what it writes to standard error past the cap is dropped.
TEST_F(Process, OutputPastTheCapStopsTheProgramAndIsKeptUpToTheCap) {
  ProcessRequest endless{program("yes 'строка'"), {}, dir.path(), {}, std::chrono::minutes(10)};
  endless.output_cap = 100'000;
  ProcessOutcome stopped = run(endless);
  EXPECT_TRUE(stopped.output_capped);
  EXPECT_FALSE(stopped.timed_out);
  EXPECT_EQ(stopped.signal, SIGKILL);
  EXPECT_EQ(stopped.out.size(), 100'000u);
  EXPECT_TRUE(stopped.out.starts_with("строка\nстрока\n"));

  ProcessRequest noisy{program("head -c 1000000 /dev/zero >&2; echo done"),
                       {},
                       dir.path(),
                       {},
                       std::chrono::minutes(10)};
  noisy.output_cap = 1000;
  ProcessOutcome drained = run(noisy);
  EXPECT_FALSE(drained.output_capped);
  EXPECT_EQ(drained.exit_code, 0);
  EXPECT_EQ(drained.out, "done\n");
  EXPECT_EQ(drained.err, std::string(1000, '\0'));
}

TEST_F(Process, TheTimeLimitKillsTheProgramWithItsWholeGroup) {
  fs::path prog = program("sleep 60 & echo $! > child.pid; echo started; sleep 60");
  ProcessRequest request{prog, {}, dir.path(), {}, milliseconds(700)};
  const auto start = steady_clock::now();
  ProcessOutcome outcome = run(request);
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(outcome.timed_out);
  EXPECT_EQ(outcome.signal, SIGKILL);
  EXPECT_EQ(outcome.out, "started\n");
  EXPECT_TRUE(ends_soon(pid_in("child.pid"))) << "the grandchild still runs";
}

TEST_F(Process, AGrandchildLeftRunningHoldsNeitherTheCallNorThePipes) {
  // The background job keeps standard output open; waiting for its end would take a minute.
  fs::path prog = program("(sleep 60; echo late) & echo $! > child.pid; echo done");
  ProcessRequest request{prog, {}, dir.path(), {}, std::chrono::seconds(30)};
  const auto start = steady_clock::now();
  ProcessOutcome outcome = run(request);
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.timed_out);
  EXPECT_EQ(outcome.out, "done\n");
  EXPECT_TRUE(ends_soon(pid_in("child.pid"))) << "the grandchild still runs";
}

TEST_F(Process, TheProgramLeadsItsOwnGroupAndInheritsNoDescriptorOfOurs) {
  // A descriptor opened without close-on-exec, as a library might leave one.
  int leaked = ::open((dir.path() / "private-marker").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 0);
  fs::path prog = program(
      "test \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\" && echo own-group\n"
      "ls -l /proc/$$/fd\n"
      "cat /proc/$$/status | grep -E '^Sig(Blk|Ign)'");
  ProcessOutcome outcome = run({prog, {}});
  ::close(leaked);
  EXPECT_NE(outcome.out.find("own-group"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("private-marker"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("0 -> /dev/null"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("SigBlk:\t0000000000000000"), std::string::npos) << outcome.out;
}

// A descriptor handed to the program is kept at its number, so the program reads the very file
// this process holds through /proc/self/fd; nothing else of ours reaches it, and a descriptor
// among the standard streams, which the program's own streams would take the place of, is
// refused before anything starts.
TEST_F(Process, AHandedDescriptorIsKeptAtItsNumberAndNothingElse) {
  test_support::write_file(dir.path() / "held", "the held file");
  const int held = ::open((dir.path() / "held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 3);
  const int leaked = ::open((dir.path() / "private-marker").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 0);
  fs::remove(dir.path() / "held");
  fs::path prog = program("cat \"/proc/self/fd/$1\"; echo; ls -l /proc/$$/fd");
  ProcessRequest request{prog, {std::to_string(held)}};
  request.handed_descriptors = {held};
  ProcessOutcome outcome = run(request);
  ::close(leaked);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("the held file\n")) << outcome.out;
  EXPECT_EQ(outcome.out.find("private-marker"), std::string::npos) << outcome.out;
  // Only the child's copy lost its close-on-exec.
  EXPECT_EQ(::fcntl(held, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(held);

  request.handed_descriptors = {1};
  auto refused = run_process(request);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(tells_system_cause(refused.error(), "", EBADF)) << refused.error();
}

// The limit is the child's alone: a program that stays below it runs as usual, one that goes
// past it ends by the signal of its failed allocation (not by the time limit), and the caller's
// own limit is unchanged.
TEST_F(Process, TheMemoryLimitStopsAProgramThatAllocatesPastIt) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
  const struct {
    const char* megabytes;
    std::optional<int> exit_code;
    std::optional<int> signal;
    const char* out;
  } cases[] = {
      {"64", 0, std::nullopt, "took 64 MB\n"},
      {"2048", std::nullopt, SIGABRT, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.megabytes);
    ProcessRequest request{VELLUMARK_FAKE_MEMORY_HOG, {}};
    request.env_changes = {{"FAKE_MEGABYTES", c.megabytes}};
    request.memory_limit = 512ull << 20;
    ProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_FALSE(outcome.timed_out);
  }
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  // A program that cannot start under the limit is a start failure, not an outcome.
  ProcessRequest missing{dir.path() / "missing", {}};
  missing.memory_limit = 512ull << 20;
  auto outcome = run_process(missing);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(tells_system_cause(outcome.error(), "", ENOENT));
}

TEST_F(Process, AProgramThatCannotStartIsAFailureWithTheSystemsText) {
  write_fake_program(dir.path(), "not-executable", "echo hi");
  ::chmod((dir.path() / "not-executable").c_str(), 0644);
  const struct {
    fs::path program;
    int error;
  } cases[] = {
      {dir.path() / "missing", ENOENT},
      {dir.path() / "not-executable", EACCES},
      {dir.path(), EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto outcome = run_process({c.program, {}});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(tells_system_cause(outcome.error(), "", c.error));
    EXPECT_TRUE(outcome.error().trail.starts_with("start " + c.program.string() + ": "))
        << outcome.error();
  }
}

TEST_F(Process, ADetachedProgramLeadsItsOwnSessionWithNothingOfOursOpen) {
  int leaked = ::open((dir.path() / "private-marker").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 0);
  fs::path prog = program(
      "r=\"$(dirname \"$0\")/report\"\n"
      "streams=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
      "echo \"$streams\" >> \"$r\"\n"
      "test \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" && echo own-session >> \"$r\"\n"
      "printf '%s|' \"$@\" >> \"$r\"; echo >> \"$r\"\n"
      "ls -l /proc/$$/fd >> \"$r\"");
  Result<int> pid = start_detached({prog, {"a b", "", "/S"}});
  ::close(leaked);
  ASSERT_TRUE(pid.has_value()) << pid.error();
  int status = -1;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string report = read_file(dir.path() / "report");
  EXPECT_NE(report.find("own-session\na b||/S|\n"), std::string::npos) << report;
  EXPECT_TRUE(report.starts_with("/dev/null /dev/null /dev/null\n")) << report;
  EXPECT_EQ(report.find("private-marker"), std::string::npos) << report;

  Result<int> missing = start_detached({dir.path() / "missing", {}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(tells_system_cause(missing.error(), "", ENOENT));
}

// A program run and waited for ends with the process that started it, also when that process is
// killed; one started to outlive it does (the update launcher, a viewer the broker opened).
TEST_F(Process, AProgramWaitedForEndsWithItsStarterAndADetachedOneOutlivesIt) {
  const struct {
    const char* mode;
    std::string ended_by;
  } cases[] = {
      {"wait", std::to_string(SIGKILL) + "\n"},
      {"detach", std::to_string(SIGTERM) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const fs::path pid_file = dir.path() / (std::string(c.mode) + ".pid");
    ProcessOutcome probe = run({VELLUMARK_PROCESS_END_PROBE, {c.mode, pid_file.string()}});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, c.ended_by);
  }
}

TEST_F(Process, PathSearchTakesTheFirstExecutableFileOfAnAbsoluteEntry) {
  const fs::path a = dir.path() / "a";
  const fs::path b = dir.path() / "b";
  const fs::path c = dir.path() / "c";
  write_fake_program(a, "tool", "exit 0");
  ::chmod((a / "tool").c_str(), 0644);  // not executable
  fs::create_directories(b / "tool");   // a folder of that name
  write_fake_program(c, "tool", "exit 0");
  const struct {
    std::string path_variable;
    std::optional<fs::path> found;
  } cases[] = {
      {a.string() + ":" + b.string() + ":" + c.string(), c / "tool"},
      {"::" + c.string() + ":", c / "tool"},
      {a.string() + ":" + b.string(), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.path_variable);
    EXPECT_EQ(find_on_path("tool", t.path_variable), t.found);
  }
  // A relative entry would name the current folder: never searched.
  fs::path here = fs::current_path();
  fs::current_path(c);
  EXPECT_EQ(find_on_path("tool", "."), std::nullopt);
  EXPECT_EQ(find_on_path("tool", ":"), std::nullopt);
  fs::current_path(here);
  EXPECT_EQ(find_on_path("c/tool", dir.path().string()), std::nullopt);
}

}  // namespace
}  // namespace vellumark
