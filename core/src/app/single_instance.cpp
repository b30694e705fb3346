/*
 * Decides whether this start may use a data folder by taking an exclusive, non-waiting flock on
 * the folder's own open descriptor. try_acquire makes the folder, opens it, records its device and
 * inode, and only then locks it. When another process holds the lock, claim_instance reads the
 * identity at the path and passes it to raise_running. It repeats the lock attempt and the request
 * every 50 ms until one succeeds or the grace period ends. instance_bus_name turns an identity
 * into a per-folder bus name, and running_elsewhere_text builds the Russian refusal text shown
 * when the window could not be raised.
 */
#include "app/single_instance.h"

#include <fmt/format.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "app/app_folders.h"
#include "base/os_error.h"
#include "files/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& folder) {
  if (auto made = create_private_folders(folder); !made) return fail(made.error());
  tl::expected<FileDescriptor, int> fd = open_folder(folder, LinkRule::follow);
  if (!fd) return fail(os_failure(fd.error(), "open folder " + folder.string()));
  tl::expected<FileIdentity, int> identity = identity_of(fd->get());
  if (!identity) return fail(os_failure(identity.error(), "look at " + folder.string()));
  // LOCK_NB makes flock return at once. EWOULDBLOCK alone is read as "held by another process" and
  // gives nullopt; any other errno is a failure.
  if (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(os_failure(errno, "lock " + folder.string()));
  }
  // The identity is taken before the lock, so still_at compares against the folder actually
  // locked. The open descriptor moves into the lock object.
  return std::optional<InstanceLock>(InstanceLock(std::move(*fd), *identity));
}

bool InstanceLock::still_at(const fs::path& path) const {
  tl::expected<FileIdentity, int> now = identity_of(path);
  // A failed lookup (nothing at the path) counts as not the same folder.
  return now && *now == identity_;
}

std::string instance_bus_name(const FileIdentity& folder) {
  // Both numbers are in hexadecimal: device 0x803 and inode 0x1a2b give
  // "<identifier>.Data_803_1a2b".
  return fmt::format("{}.Data_{:x}_{:x}", kAppIdentifier, folder.device, folder.inode);
}

Result<InstanceClaim> claim_instance(const fs::path& folder, const RaiseRunning& raise_running,
                                     std::chrono::milliseconds grace) {
  constexpr std::chrono::milliseconds kPoll{50};
  // The deadline uses steady_clock, so a change of the wall clock neither stretches nor cuts the
  // grace period.
  const auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    auto attempt = InstanceLock::try_acquire(folder);
    if (!attempt) {
      return fail(
          attempt.error().within(fmt::format("cannot lock the data folder {}", folder.string())));
    }
    if (*attempt) return InstanceClaim{InstanceClaim::Outcome::run, std::move(*attempt), {}};
    // The program asked is the one holding the folder now found at the path.
    tl::expected<FileIdentity, int> held = identity_of(folder);
    Result<void> raised =
        held ? raise_running(*held) : fail(os_failure(held.error(), "look at " + folder.string()));
    if (raised) return InstanceClaim{InstanceClaim::Outcome::raised, std::nullopt, {}};
    // The deadline is checked only after a full attempt. With grace 0 there is exactly one lock
    // try and one raise request before the start is refused with the last request's reason.
    if (std::chrono::steady_clock::now() >= until) {
      return InstanceClaim{InstanceClaim::Outcome::refused, std::nullopt, raised.error()};
    }
    std::this_thread::sleep_for(kPoll);
  }
}

RefusalText running_elsewhere_text(const fs::path& folder, const std::string& reason) {
  return {"Веллумарк уже открыт с этой папкой данных",
          fmt::format("Его окно не удалось вывести на передний план: {}.\n"
                      "Перейдите к открытому окну Веллумарка или закройте его и запустите "
                      "программу снова.\n\nПапка данных: {}",
                      reason, folder.string())};
}

}  // namespace vellumark
