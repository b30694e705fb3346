/*
 * Keeps one running program per lock file by holding an exclusive flock on it. try_acquire opens
 * the file and tries the lock without waiting. An InstanceLock owns the descriptor, so the lock
 * lasts exactly as long as that object lives. claim_instance takes the lock when it can. Otherwise
 * it asks the holder to show its window, and only when that fails does it poll for the lock over a
 * grace period.
 */
#include "lib/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/os_error.h"
#include "storage/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& path) {
  if (path.has_parent_path()) {
    if (auto made = create_private_folders(path.parent_path()); !made) return fail(made.error());
  }
  // With O_NOFOLLOW, a symbolic link at the lock path fails the open rather than locking the
  // link's target. O_CLOEXEC keeps the descriptor out of programs this process executes.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    // A lock held elsewhere is no error: the empty optional tells the caller that another instance
    // runs.
    if (err == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(os_error_text(err));
  }
  return std::optional<InstanceLock>(InstanceLock(fd));
}

// The moved-from object gets -1, so only one object ever closes the descriptor.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
}

fs::path instance_lock_path(const EnvLookup& env, const AppFolders& folders) {
  // The runtime folder is used only when its value is absolute; otherwise the lock sits in the
  // local data folder.
  if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && runtime->starts_with('/')) {
    return fs::path(*runtime) / (std::string(kAppIdentifier) + ".lock");
  }
  return folders.local_data_dir / "vellumark.lock";
}

Result<std::optional<InstanceLock>> claim_instance(const fs::path& lock_path,
                                                   const RaiseRunning& raise_running,
                                                   std::chrono::milliseconds grace) {
  auto attempt = InstanceLock::try_acquire(lock_path);
  if (!attempt) {
    return fail(
        fmt::format("cannot take the lock file {}: {}", lock_path.string(), attempt.error()));
  }
  if (*attempt) return attempt;
  Result<void> raised = raise_running();
  // The running program answered and shows its window, so this start gets no lock and should end.
  if (raised) return std::optional<InstanceLock>();

  constexpr std::chrono::milliseconds kPoll{50};
  // With 50 ms polls, a 5 s grace allows about 100 more tries; errors in those tries are dropped
  // and only the final failure is reported.
  const auto until = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kPoll);
    attempt = InstanceLock::try_acquire(lock_path);
    if (attempt && *attempt) return attempt;
  }
  return fail(fmt::format(
      "another Vellumark is already running for this user (it holds {}), and its window "
      "could not be brought to the front: {}",
      lock_path.string(), raised.error()));
}

}  // namespace vellumark
