#pragma once
// One running program per data folder. Two programs writing one database and one settings file
// lose data (a restore in one removes the write-ahead log under the other), so a start takes an
// exclusive lock on the application-data folder itself before anything touches the data, and
// holds it until the process ends. The lock is on the folder, not on a file in it: a sync or
// clean-up tool that renames or deletes files there cannot undo it, and whatever XDG_RUNTIME_DIR
// a start sees, and whether or not a session bus exists, two starts on one data folder meet at the
// same folder. A folder renamed while the program runs keeps its lock (the lock follows the
// folder, not its name); the running program then stops using the path, which names another
// folder from then on (app_data_folder() in app/app_storage.h).
//
// THREAD SAFETY: claimed once, by start-up on the main thread; still_at() may then be called from
// any thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "files/file_descriptor.h"
#include "files/folder_descriptor.h"

namespace vellumark {

// An exclusive lock (flock) on an open descriptor of the data folder, held while the object
// lives; the system drops it when the process ends, however it ends. The descriptor is not
// inherited by the programs the process starts, so none of them keeps the lock alive.
class InstanceLock {
 public:
  // Takes the lock on `folder` without waiting; a missing folder is made first (0700, with its
  // missing parents), a link at its name followed. Gives the held lock; nullopt when another
  // process holds it; the operating system's text when the folder cannot be made, opened or
  // locked.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& folder);

  // The locked folder's identity, which stays with it whatever it is renamed to.
  const FileIdentity& folder() const { return identity_; }

  // Whether `path` names the locked folder now: false once the folder was renamed, removed or
  // put elsewhere and something else (or nothing) is at the path.
  bool still_at(const std::filesystem::path& path) const;

 private:
  InstanceLock(FileDescriptor fd, FileIdentity identity)
      : fd_(std::move(fd)), identity_(identity) {}
  FileDescriptor fd_;  // the lock goes when its last descriptor is closed
  FileIdentity identity_;
};

// The name on the session bus under which the program running on the data folder `folder` answers
// a second start's request to show its window: "ru.vellumark.desktop.Data_<device>_<inode>" in
// hexadecimal, so that starts on different data folders never reach each other's window, and a
// start reaches the program holding the very folder it found locked.
std::string instance_bus_name(const FileIdentity& folder);

// Asks the program that runs on the data folder of this identity to bring its window to the
// front; fails with the reason, in Russian, when it cannot be reached (no session bus, no answer).
using RaiseRunning = std::function<Result<void>(const FileIdentity& folder)>;

// How a start goes on.
struct InstanceClaim {
  enum class Outcome {
    run,      // the lock is held: this start runs on the data folder
    raised,   // another program holds the folder and has been asked to show its window
    refused,  // another program holds the folder, and its window could not be brought forward
  };
  Outcome outcome = Outcome::refused;
  std::optional<InstanceLock> lock;  // with run
  std::optional<Failure> reason;     // with refused: why the window did not come (text in Russian)
};

// Decides how a start on the data folder `folder` goes on: it takes the lock and runs; or
// another program holds it and is asked to show its window instead (`raise_running`); while that
// fails, the lock is tried and the request repeated for up to `grace`, since the other program may
// be ending, or still starting. Fails with the operating system's text when the folder cannot be
// locked at all.
Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     const RaiseRunning& raise_running,
                                     std::chrono::milliseconds grace);

// What a refused start tells the broker: a heading and the text under it.
struct RefusalText {
  std::string heading;
  std::string details;
};

// The refusal of a start on `folder`, held by a program whose window could not be brought
// forward for `reason`.
RefusalText running_elsewhere_text(const std::filesystem::path& folder, const std::string& reason);

}  // namespace vellumark
