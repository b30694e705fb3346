#include "updater/update_launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/process.h"
#include "base/temp_dir.h"
#include "storage/storage_fixture.h"
#include "updater/installer_start.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_fake_program;

// The text a fake wrote into `path`, waiting until it has a whole last line.
std::string wait_for_file(const fs::path& path,
                          std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    std::string text = read_file(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "nothing written to " << path;
  return "";
}

// A shell function: `started PID` prints when the process PID started (in clock ticks since
// boot), nothing when there is no such process. With the time, a process id names one process:
// on a busy machine an id ended and reaped is soon given to another.
constexpr std::string_view kStartedFunction =
    "started() { s=$(cat /proc/$1/stat 2>/dev/null) || return 0; s=${s##*) }; set -- $s; "
    "echo ${20}; }\n";

TEST(UpdateLauncher, RunsTheInstallerOnceTheProgramHasEndedThenStartsTheProgramAgain) {
  TempDir dir("launcher");
  const fs::path d = dir.path();
  // The program: on its first run it starts the launcher for itself, lingers a moment and ends;
  // run again, it notes how it was started.
  const fs::path program = write_fake_program(
      d, "program",
      std::string(kStartedFunction) +
          "d=$(dirname \"$0\")\n"
          "if [ -e \"$d/old-pid\" ]; then echo \"restarted with $# arguments\" > "
          "\"$d/restarted\"; exit; fi\n"
          "started $$ > \"$d/old-start\"\n"
          "echo $$ > \"$d/old-pid\"\n"
          "'" VELLUMARK_TEST_LAUNCHER
          "' $$ \"$d/setup.run\" \"$0\" &\n"
          "sleep 0.5\n"
          "echo ending > \"$d/program-ending\"");
  // The installer: its arguments, and whether the program it replaces had ended when it ran (a
  // process of the program's id that started at another time is another process).
  write_fake_program(
      d, "setup.run",
      std::string(kStartedFunction) +
          "d=$(dirname \"$0\")\n"
          "old=$(cat \"$d/old-pid\")\n"
          "if [ \"$(started $old)\" = \"$(cat \"$d/old-start\")\" ] && "
          "grep -q '^State:[[:space:]]*[^Z[:space:]]' /proc/$old/status 2>/dev/null; "
          "then echo running; else echo ended; fi > \"$d/program-state\"\n"
          "printf '%s\\n' \"$@\" > \"$d/installer-args\"\n"
          "sleep 0.3");

  Result<int> old = start_detached({program, {}});
  ASSERT_TRUE(old.has_value()) << old.error();
  int status = -1;
  ASSERT_EQ(::waitpid(*old, &status, 0), *old);
  EXPECT_EQ(read_file(d / "program-ending"), "ending\n");

  EXPECT_EQ(wait_for_file(d / "restarted"), "restarted with 0 arguments\n");
  EXPECT_EQ(read_file(d / "installer-args"), "/S\n");
  EXPECT_EQ(read_file(d / "program-state"), "ended\n");
}

TEST(UpdateLauncher, StartsTheProgramAgainEvenWhenTheInstallerFails) {
  TempDir dir("launcher");
  const fs::path d = dir.path();
  const fs::path program =
      write_fake_program(d, "program",
                         "d=$(dirname \"$0\")\n"
                         "if [ -e \"$d/started\" ]; then echo again > \"$d/restarted\"; exit; fi\n"
                         "echo first > \"$d/started\"\n"
                         "'" VELLUMARK_TEST_LAUNCHER "' $$ \"$d/setup.run\" \"$0\" &");
  write_fake_program(d, "setup.run", "exit 3");
  Result<int> old = start_detached({program, {}});
  ASSERT_TRUE(old.has_value()) << old.error();
  ::waitpid(*old, nullptr, 0);
  EXPECT_EQ(wait_for_file(d / "restarted"), "again\n");
}

TEST(UpdateLauncher, ReadsExactlyAProcessIdAndTwoAbsolutePaths) {
  using Args = std::vector<const char*>;
  Result<LaunchOrder> order = read_launch_order(Args{"42", "/u/setup.run", "/usr/bin/vellumark"});
  ASSERT_TRUE(order.has_value()) << order.error();
  EXPECT_EQ(order->pid, 42);
  EXPECT_EQ(order->installer, "/u/setup.run");
  EXPECT_EQ(order->program, "/usr/bin/vellumark");
  const Args refused[] = {
      {"42", "/u/setup.run"},
      {"42", "/u/setup.run", "/usr/bin/vellumark", "--automation"},
      {"0", "/u/setup.run", "/usr/bin/vellumark"},
      {"-1", "/u/setup.run", "/usr/bin/vellumark"},
      {"42x", "/u/setup.run", "/usr/bin/vellumark"},
      {"42", "setup.run", "/usr/bin/vellumark"},
      {"42", "/u/setup.run", "vellumark"},
  };
  for (const Args& args : refused) EXPECT_FALSE(read_launch_order(args).has_value()) << args[0];
}

TEST(LauncherStarter, StartsTheLauncherBesideTheProgramWithItsOwnProcessAndPaths) {
  TempDir dir("starter");
  const fs::path d = dir.path();
  write_fake_program(
      d, std::string(kLauncherName),
      "{ printf '%s\\n' \"$@\"; cut -d' ' -f6 /proc/$$/stat; } > \"$(dirname \"$0\")/args\"");
  LauncherStarter starter(d / "vellumark");
  ASSERT_TRUE(starter.start_after_exit(d / "updates" / "vellumark-0.3.0-setup.run"));
  const std::string args = wait_for_file(d / "args");
  const std::string pid = std::to_string(::getpid());
  const std::string expected_start = pid + "\n" +
                                     (d / "updates" / "vellumark-0.3.0-setup.run").string() + "\n" +
                                     (d / "vellumark").string() + "\n";
  ASSERT_TRUE(args.starts_with(expected_start)) << args;
  // Its own session: not ours.
  EXPECT_NE(args.substr(expected_start.size()), std::to_string(::getsid(0)) + "\n");

  EXPECT_TRUE(tells_system_cause(
      LauncherStarter(d / "nowhere" / "vellumark").start_after_exit("/x").error(), "", ENOENT));
  EXPECT_EQ(LauncherStarter("").start_after_exit("/x").error().text,
            "путь к программе не определён");
}

}  // namespace
}  // namespace vellumark
