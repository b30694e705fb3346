#pragma once
// Another process that has a database open: SQLite's own command-line shell (the Debian package
// sqlite3, which scripts/install-deps.sh installs for the tests), fed statements one batch at a
// time on its standard input, so that it holds the database between them exactly as a program
// of the user's would (a transaction left open, or a connection idle after a read).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/process.h"

extern char** environ;

namespace vellumark::test_support {

class SqliteShell {
 public:
  // Starts the shell on `database`; it stops at the first statement that fails. A machine
  // without the shell fails the test.
  explicit SqliteShell(const std::filesystem::path& database) {
    const char* path = std::getenv("PATH");
    const auto shell = find_on_path("sqlite3", path != nullptr ? path : "");
    if (!shell) {
      ADD_FAILURE() << "sqlite3 is not on PATH: scripts/install-deps.sh test installs it";
      return;
    }
    // A shell that has ended must fail the test, not end it with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int to_shell[2];
    int from_shell[2];
    if (::pipe2(to_shell, O_CLOEXEC) != 0 || ::pipe2(from_shell, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes for sqlite3";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_shell[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_shell[1], 1);
    posix_spawn_file_actions_adddup2(&actions, from_shell[1], 2);
    const std::string program = shell->string();
    const std::string file = database.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-bail"),
                    const_cast<char*>(file.c_str()), nullptr};
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_shell[0]);
    ::close(from_shell[1]);
    input_ = to_shell[1];
    output_ = from_shell[0];
    if (spawned != 0) {
      pid_ = -1;
      ADD_FAILURE() << "sqlite3 did not start: " << spawned;
    }
  }
  ~SqliteShell() { finish(); }
  SqliteShell(const SqliteShell&) = delete;
  SqliteShell& operator=(const SqliteShell&) = delete;

  // Runs `sql` and waits until the shell has run it: true when it did, false (with a failure
  // of the test naming what the shell said) when it ended instead.
  bool run(std::string_view sql) {
    const std::string marker = "-- ran " + std::to_string(++batches_);
    const std::string batch = std::string(sql) + "\n.print '" + marker + "'\n";
    if (::write(input_, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size())) {
      ADD_FAILURE() << "sqlite3 takes no more statements: " << said_;
      return false;
    }
    while (said_.find(marker + "\n") == std::string::npos) {
      char chunk[4096];
      const ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) {
        ADD_FAILURE() << "sqlite3 ended before it ran «" << sql << "»: " << said_;
        return false;
      }
      said_.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Ends the shell's input, reads what it says to its end, and waits for it to end; its exit
  // status (-1 when it never ran).
  int finish() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (output_ >= 0) {
      char chunk[4096];
      for (ssize_t got; (got = ::read(output_, chunk, sizeof chunk)) > 0;) {
        said_.append(chunk, static_cast<std::size_t>(got));
      }
      ::close(output_);
    }
    output_ = -1;
    int status = -1;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int batches_ = 0;
  std::string said_;  // everything the shell has printed
};

}  // namespace vellumark::test_support
