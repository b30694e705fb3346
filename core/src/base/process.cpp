#include "base/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/os_error.h"

extern char** environ;

namespace vellumark {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long we keep reading after the program has ended while something outside its group (a
// grandchild that made a session of its own) still holds the pipes.
constexpr std::chrono::milliseconds kDrainGrace{2000};

// A pipe end that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The spawn attributes and file actions, destroyed on every way out.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// The name part of one "NAME=value" entry of the environment.
std::string_view variable_name(std::string_view entry) {
  return entry.substr(0, std::min(entry.find('='), entry.size()));
}

// The inherited environment with the request's changes applied.
std::vector<std::string> child_environment(const ProcessRequest& request) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  for (const auto& change : request.env_changes) {
    const std::string& name = change.first;
    std::erase_if(entries, [&](const std::string& e) { return variable_name(e) == name; });
    if (change.second) entries.push_back(name + "=" + *change.second);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is there now, at most a few chunks at a time so that the caller keeps an eye on the
// clock even while a program writes without pause. Keeps at most `cap` bytes in `sink` and drops
// the rest; closes `fd` at the end of its stream or on a read error. Gives true when bytes past
// the cap came.
bool read_available(Fd& fd, std::string& sink, std::size_t cap) {
  constexpr int kChunksPerTurn = 16;
  char buffer[65536];
  bool over = false;
  for (int chunk = 0; chunk < kChunksPerTurn;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      std::size_t room = cap - std::min(cap, sink.size());
      sink.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      over = over || static_cast<std::size_t>(n) > room;
      ++chunk;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return over;
    fd.reset();
    return over;
  }
  return over;
}

// True once `pid` has ended. The child is left as a zombie (not reaped), so its process id, which
// is also its group's id, cannot be taken by another process before we kill the group.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0) return info.si_pid == pid;
    if (errno != EINTR) return true;  // nothing left to wait for
  }
}

// The ended program's wait status; nullopt when it could not be collected.
std::optional<int> reap(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

// Starts `request.program` with `spawn`'s file actions, default signal handling, no blocked signal
// and `grouping` (POSIX_SPAWN_SETPGROUP for a group of its own, POSIX_SPAWN_SETSID for a session
// of its own). Gives posix_spawn's error number, 0 on success.
int spawn_program(const ProcessRequest& request, SpawnSettings& spawn, short grouping, pid_t& pid) {
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t all_signals;
  sigfillset(&all_signals);
  posix_spawnattr_setflags(&spawn.attributes,
                           grouping | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (grouping & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&spawn.attributes, 0);
  posix_spawnattr_setsigmask(&spawn.attributes, &no_signals);
  posix_spawnattr_setsigdefault(&spawn.attributes, &all_signals);

  std::vector<std::string> argv_texts{request.program.string()};
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = child_environment(request);
  std::vector<char*> envp = pointers_to(env_texts);
  return ::posix_spawn(&pid, request.program.c_str(), &spawn.actions, &spawn.attributes,
                       argv.data(), envp.data());
}

}  // namespace

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  Fd out_read(out_pipe[0]);
  Fd out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  Fd err_read(err_pipe[0]);
  Fd err_write(err_pipe[1]);

  SpawnSettings spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, err_write.get(), STDERR_FILENO);
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(&spawn.actions, request.working_dir->c_str());
  }
  // Nothing else of ours reaches the program: database handles, sockets of the window, ...
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);

  // A group of its own, led by the program.
  pid_t pid = -1;
  int started = spawn_program(request, spawn, POSIX_SPAWN_SETPGROUP, pid);
  out_write.reset();
  err_write.reset();
  if (started != 0) return fail(os_error_text(started));

  for (Fd* fd : {&out_read, &err_read}) {
    ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  }

  ProcessOutcome outcome;
  const SteadyClock::time_point deadline = SteadyClock::now() + request.time_limit;
  std::optional<SteadyClock::time_point> stop_reading;  // set once the program has ended
  bool ended = false;
  for (;;) {
    const SteadyClock::time_point now = SteadyClock::now();
    if (!ended && now >= deadline) {
      ::killpg(pid, SIGKILL);
      outcome.timed_out = true;
    }
    if (!ended && has_ended(pid)) {
      ended = true;
      ::killpg(pid, SIGKILL);  // a grandchild left running in the program's group
      stop_reading = std::min(now + kDrainGrace, std::max(deadline, now));
    }
    const bool reading = out_read.get() >= 0 || err_read.get() >= 0;
    if (ended && (!reading || now >= *stop_reading)) break;

    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    // A short tick while the program runs: its end is noticed without a signal handler.
    int tick = reading ? 50 : 5;
    ::poll(fds, 2, tick);
    if (out_read.get() >= 0 && read_available(out_read, outcome.out, request.output_cap) &&
        !outcome.output_capped) {
      // Whatever it says further is more than the caller takes: the group is stopped now.
      ::killpg(pid, SIGKILL);
      outcome.output_capped = true;
    }
    if (err_read.get() >= 0) read_available(err_read, outcome.err, request.output_cap);
  }

  // An ending that cannot be collected leaves both unset: the callers count that as a failure.
  if (std::optional<int> status = reap(pid)) {
    if (WIFEXITED(*status)) outcome.exit_code = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) outcome.signal = WTERMSIG(*status);
  }
  return outcome;
}

Result<int> start_detached(const ProcessRequest& request) {
  SpawnSettings spawn;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(&spawn.actions, request.working_dir->c_str());
  }
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  if (int started = spawn_program(request, spawn, POSIX_SPAWN_SETSID, pid); started != 0) {
    return fail(os_error_text(started));
  }
  return static_cast<int>(pid);
}

std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_variable) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  while (start <= path_variable.size()) {
    std::size_t end = std::min(path_variable.find(':', start), path_variable.size());
    std::string_view entry = path_variable.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry.front() != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(entry) / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace vellumark
