#pragma once
// For the probes that run a step of the program in a process of its own, where a folder cannot
// be written although the tests run as root: as another, unprivileged user (when started by root;
// otherwise as the user it runs as, the test having closed the folder), or with the folder
// mounted read-only in a mount namespace of its own. The setting is proven before the step runs,
// and a probe that cannot make it says so, so that the test fails instead of passing on a folder
// it could write.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::test_support {

// The exit status of a probe that could not make its setting.
inline constexpr int kSettingFailed = 3;

// The user a probe started by root becomes: "nobody".
inline constexpr uid_t kOtherUser = 65534;

// The ways a probe closes a folder (its `mode` argument), each with the error the system then
// gives for a new file there.
struct ClosedFolderMode {
  const char* mode;
  int error;
};
inline constexpr ClosedFolderMode kClosedFolderModes[] = {{"read-only-mount", EROFS},
                                                          {"unwritable-folder", EACCES}};

// Lets every user read and enter `folder` (not write it): where a probe that becomes another user
// finds the files it is given.
inline void open_to_other_users(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Readies the probe's run in `mode` on `folder`, whose arguments are `args`: for
// "unwritable-folder", a probe started by root is told to become the other user; one started by
// another user finds the folder closed to its owner (reopen it after the run).
inline void close_for_probe(std::string_view mode, const std::filesystem::path& folder,
                            std::vector<std::string>& args) {
  if (mode != "unwritable-folder") return;
  if (::geteuid() == 0) {
    args.push_back(std::to_string(kOtherUser));
  } else {
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
}

namespace unwritable_detail {

inline int setting_failed(std::string_view probe, const std::string& what) {
  std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(probe.size()), probe.data(), what.c_str(),
               std::strerror(errno));
  return kSettingFailed;
}

// True when a file can be made in `folder`; `error` then holds nothing, else the reason.
inline bool can_create_in(const std::filesystem::path& folder, int& error) {
  const std::filesystem::path probe = folder / ".unwritable-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

inline bool write_text(const char* path, std::string_view text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return static_cast<bool>(file);
}

// Becomes the user `uid` (with the group of the same number and no other groups).
inline bool become(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// Gives this process mounts of its own, which no other process sees; an unprivileged process
// first takes a user namespace in which it is root.
inline bool enter_own_mounts() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Mounts `folder` over itself read-only in a mount namespace of this process.
inline bool mount_read_only(const std::filesystem::path& folder) {
  return enter_own_mounts() &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace unwritable_detail

// Puts an empty disk of `bytes` bytes (a memory file system, private to this process) at
// `folder`, so that what the process writes there runs out of room at that size. Gives 0, or
// kSettingFailed after saying why on the standard error stream.
inline int mount_small_disk(std::string_view probe, const std::filesystem::path& folder,
                            unsigned long long bytes) {
  using namespace unwritable_detail;
  const std::string options = "mode=0700,size=" + std::to_string(bytes);
  if (!enter_own_mounts() ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return setting_failed(probe, "cannot mount a small disk at " + folder.string());
  }
  return 0;
}

// Makes `folder` one this process cannot write, by `mode`: "unwritable-folder" (becoming the user
// `uid` when one is given) or "read-only-mount", and proves it: no file can be made there, for
// the reason the mode gives (EACCES, EROFS). Gives 0, or kSettingFailed after saying why on the
// standard error stream, or 2 for an unknown mode.
inline int make_unwritable(std::string_view probe, std::string_view mode,
                           const std::filesystem::path& folder, const char* uid) {
  using namespace unwritable_detail;
  if (mode == "unwritable-folder") {
    if (uid != nullptr && !become(static_cast<uid_t>(std::strtoul(uid, nullptr, 10)))) {
      return setting_failed(probe, "cannot become the other user");
    }
  } else if (mode == "read-only-mount") {
    if (!mount_read_only(folder)) return setting_failed(probe, "cannot mount the folder read-only");
  } else {
    return 2;
  }
  int error = 0;
  if (can_create_in(folder, error)) {
    errno = 0;
    return setting_failed(probe, "the folder is writable: " + folder.string());
  }
  const int expected = mode == "read-only-mount" ? EROFS : EACCES;
  if (error != expected) {
    errno = error;
    return setting_failed(probe, "the folder refuses a new file for another reason");
  }
  return 0;
}

}  // namespace vellumark::test_support
