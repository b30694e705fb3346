#pragma once
// One running program per data folder. Two programs writing one database and one settings file
// lose data (a restore in one removes the write-ahead log under the other), so a start takes an
// exclusive lock on a file inside the application-data folder before anything touches the data,
// and holds it until the process ends. The lock lives with the data it guards: whatever
// XDG_RUNTIME_DIR a start sees, and whether or not a session bus exists, two starts on one data
// folder meet at the same file.
//
// THREAD SAFETY: used once, by start-up on the main thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "app/app_folders.h"
#include "base/result.h"
#include "files/file_descriptor.h"

namespace vellumark {

// An exclusive lock (flock) on the instance lock file, held while the object lives; the system
// drops it when the process ends, however it ends. The descriptor is not inherited by the
// programs the process starts, so none of them keeps the lock alive.
class InstanceLock {
 public:
  // Takes the lock without waiting. Gives the held lock; nullopt when another process holds it;
  // the operating system's text when the file cannot be opened or locked. Missing folders above
  // the file are made (0700).
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& path);

 private:
  explicit InstanceLock(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;  // the lock goes when its last descriptor is closed
};

// Where the lock file lives: "vellumark.lock" in the application-data folder.
std::filesystem::path instance_lock_path(const AppFolders& folders);

// Asks the program that holds the lock to bring its window to the front; fails with the reason
// when it cannot be reached (no session bus, no answer).
using RaiseRunning = std::function<Result<void>()>;

// Decides how a start goes on: it takes the lock and runs; or another program holds it and is
// asked to show its window instead (`raise_running`); or, when that fails, the lock is waited
// for up to `grace`, since the other program may be ending. Gives the lock to hold while running,
// nullopt when the running program was raised (this start ends with success), or the message of
// a start that must end.
Result<std::optional<InstanceLock>> claim_instance(const std::filesystem::path& lock_path,
                                                   const RaiseRunning& raise_running,
                                                   std::chrono::milliseconds grace);

}  // namespace vellumark
