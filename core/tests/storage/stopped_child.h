#pragma once
// A program slowed down from outside, as a slow disk or a machine busy elsewhere slows it: the
// commands run in a child process of the test, which the test stops whole for a while at the
// moment it means, so that what the child does then takes longer than any deadline it had.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "base/clock.h"

namespace vellumark::test_support {

// How long a child is stopped: past the 20 s that a check of a chosen file has at least.
inline constexpr auto kStopped = std::chrono::seconds(21);

// Stops the process `pid` whole for kStopped, as a slow disk or a machine busy elsewhere
// stretches what it does.
inline void stop_for_a_while(pid_t pid) {
  ::kill(pid, SIGSTOP);
  std::this_thread::sleep_for(kStopped);
  ::kill(pid, SIGCONT);
}

// How many descriptors of the process `pid` are open on `file`.
inline int opened_by(pid_t pid, const std::filesystem::path& file) {
  int count = 0;
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator(fmt::format("/proc/{}/fd", pid), error)) {
    std::error_code unread;
    if (std::filesystem::read_symlink(fd.path(), unread) == file) ++count;
  }
  return count;
}

using Say = std::function<void(const std::string& line)>;

// Runs `body` with the program's data folder `data` in a process of its own (the test's threads
// stay out of it), as the program would with a slow disk: the child tells the lines `body` says;
// `heard` gets each of them in the parent as it comes, the child running on meanwhile. Gives every
// line told, once the child has ended.
inline std::vector<std::string> run_in_child(
    const std::function<void(AppContext& app, const Say& say)>& body,
    const std::filesystem::path& data,
    const std::function<void(pid_t child, const std::string& line)>& heard) {
  int lines[2];
  EXPECT_EQ(::pipe(lines), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::close(lines[0]);
    const Say say = [&](const std::string& line) {
      const std::string text = line + "\n";
      (void)!::write(lines[1], text.data(), text.size());
    };
    SystemClock clock;
    AppContext app;
    app.app_data_dir = data;
    app.clock = &clock;
    body(app, say);
    ::_exit(0);
  }
  ::close(lines[1]);
  FILE* from_child = ::fdopen(lines[0], "r");
  std::vector<std::string> told;
  char* line = nullptr;
  std::size_t capacity = 0;
  for (ssize_t got; (got = ::getline(&line, &capacity, from_child)) > 0;) {
    told.emplace_back(line, static_cast<std::size_t>(got) - 1);
    heard(child, told.back());
  }
  std::free(line);
  std::fclose(from_child);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return told;
}

}  // namespace vellumark::test_support
