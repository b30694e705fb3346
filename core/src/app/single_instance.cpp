#include "app/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/os_error.h"
#include "files/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& path) {
  if (path.has_parent_path()) {
    if (auto made = create_private_folders(path.parent_path()); !made) return fail(made.error());
  }
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return fail(os_error_text(errno));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(os_error_text(errno));
  }
  return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
}

fs::path instance_lock_path(const AppFolders& folders) {
  return folders.app_data_dir / "vellumark.lock";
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
  if (raised) return std::optional<InstanceLock>();

  constexpr std::chrono::milliseconds kPoll{50};
  const auto until = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kPoll);
    attempt = InstanceLock::try_acquire(lock_path);
    if (attempt && *attempt) return attempt;
  }
  return fail(fmt::format(
      "another Vellumark is already running on this data folder (it holds {}), and its window "
      "could not be brought to the front: {}",
      lock_path.string(), raised.error()));
}

}  // namespace vellumark
