#include "base/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// Everything the child needs, made ready before the fork: between the fork and the program's
// start the child makes system calls only (the copy of a threaded program may not allocate or
// take a lock that another thread held at the fork).
struct ChildPlan {
  std::vector<std::string> argv_texts;
  std::vector<char*> argv;
  std::vector<std::string> env_texts;
  std::vector<char*> envp;
  const char* working_dir = nullptr;  // nullptr: the caller's
  int streams[3] = {-1, -1, -1};      // the descriptors that become 0, 1 and 2
  bool own_session = false;           // a session of its own, else a process group of its own
  std::optional<rlim_t> memory_limit;
  // The process that starts it, for a program that ends with it (one without a session of its
  // own); 0 for one that outlives it.
  pid_t ends_with = 0;
  std::vector<int> handed;  // descriptors it keeps (ProcessRequest::handed_descriptors)
};

ChildPlan plan_for(const ProcessRequest& request) {
  ChildPlan plan;
  plan.argv_texts.push_back(request.program.string());
  plan.argv_texts.insert(plan.argv_texts.end(), request.args.begin(), request.args.end());
  plan.argv = pointers_to(plan.argv_texts);
  plan.env_texts = child_environment(request);
  plan.envp = pointers_to(plan.env_texts);
  if (request.working_dir) plan.working_dir = request.working_dir->c_str();
  if (request.memory_limit) plan.memory_limit = static_cast<rlim_t>(*request.memory_limit);
  plan.handed = request.handed_descriptors;
  return plan;
}

// Tells `report` the error number `error` and ends the child.
[[noreturn]] void report_and_end(int report, int error) {
  [[maybe_unused]] ssize_t ignored = ::write(report, &error, sizeof error);
  ::_exit(kChildNeverStarted);
}

// The child's side of the start: tells `report` the error number of the first step that fails
// and ends; on success `report` (close-on-exec) just closes.
[[noreturn]] void become_program(const ProcessRequest& request, const ChildPlan& plan, int report) {
  auto failed = [report](int error) { report_and_end(report, error); };
  if (plan.ends_with != 0) {
    // The kernel kills the program when the thread that started it ends, and that thread waits
    // for it (run_process): so it ends with this process, killed included. Should the process
    // have ended before this line, the program's parent is already another one, and it stops.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failed(errno);
    if (::getppid() != plan.ends_with) ::_exit(kChildNeverStarted);
  }
  if (plan.own_session ? ::setsid() < 0 : ::setpgid(0, 0) != 0) failed(errno);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &default_action, nullptr);  // SIGKILL, SIGSTOP: refused, fine
  }
  // A stream descriptor among 0..2 (a caller that runs with one of them closed) is moved out of
  // the way first, so that no dup2 below overwrites another stream's source.
  int streams[3];
  for (int i = 0; i < 3; ++i) {
    streams[i] = plan.streams[i] >= 3 ? plan.streams[i] : ::fcntl(plan.streams[i], F_DUPFD, 3);
    if (streams[i] < 0) failed(errno);
  }
  for (int i = 0; i < 3; ++i) {
    if (::dup2(streams[i], i) < 0) failed(errno);
  }
  if (plan.working_dir != nullptr && ::chdir(plan.working_dir) != 0) failed(errno);
  if (plan.memory_limit) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) failed(errno);
    limit.rlim_cur = std::min(*plan.memory_limit, limit.rlim_max);
    limit.rlim_max = limit.rlim_cur;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) failed(errno);
  }
  // Nothing else of ours reaches the program: database handles, sockets of the window, ...
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) failed(errno);
  // ... but the descriptors handed to it: only the child's own table loses their close-on-exec.
  for (int fd : plan.handed) {
    if (::fcntl(fd, F_SETFD, 0) != 0) failed(errno);
  }
  sigset_t no_signals;
  sigemptyset(&no_signals);
  ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  ::execve(request.program.c_str(), plan.argv.data(), plan.envp.data());
  report_and_end(report, errno);
}

// The step of starting the request's program, as the log names it.
std::string start_step(const ProcessRequest& request) {
  return "start " + request.program.string();
}

// Starts `request.program` as `plan` says. Gives the error number of the failed step (fork,
// setting up the child or exec; EBADF for a handed descriptor below 3), 0 on success with `pid`
// set.
int start_program(const ProcessRequest& request, const ChildPlan& plan, pid_t& pid) {
  // A handed descriptor among 0..2 would be overwritten by a stream before the program starts.
  for (int fd : plan.handed) {
    if (fd < 3) return EBADF;
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  Fd report_read(report[0]);
  Fd report_write(report[1]);
  // No signal reaches the child before it has put back the default handlers of every signal.
  sigset_t all_signals;
  sigfillset(&all_signals);
  sigset_t previous;
  ::pthread_sigmask(SIG_SETMASK, &all_signals, &previous);
  pid = ::_Fork();
  if (pid == 0) become_program(request, plan, report_write.get());
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return fork_error;
  report_write.reset();
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof child_error)) return 0;  // the program runs
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return child_error;
}

}  // namespace

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(os_failure(errno, "make a pipe"));
  Fd out_read(out_pipe[0]);
  Fd out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(os_failure(errno, "make a pipe"));
  Fd err_read(err_pipe[0]);
  Fd err_write(err_pipe[1]);

  Fd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_input.get() < 0) return fail(os_failure(errno, "open /dev/null"));
  ChildPlan plan = plan_for(request);
  plan.streams[0] = null_input.get();
  plan.streams[1] = out_write.get();
  plan.streams[2] = err_write.get();
  plan.ends_with = ::getpid();

  // A group of its own, led by the program.
  pid_t pid = -1;
  int started = start_program(request, plan, pid);
  out_write.reset();
  err_write.reset();
  if (started != 0) return fail(os_failure(started, start_step(request)));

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
  Fd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null_device.get() < 0) return fail(os_failure(errno, "open /dev/null"));
  ChildPlan plan = plan_for(request);
  plan.streams[0] = plan.streams[1] = plan.streams[2] = null_device.get();
  plan.own_session = true;
  pid_t pid = -1;
  if (int started = start_program(request, plan, pid); started != 0) {
    return fail(os_failure(started, start_step(request)));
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
