// Restores a chosen copy as the program does, from a place the process cannot write, in a
// process of its own: as another, unprivileged user (when started by root; otherwise as the user
// it runs as, the test having closed the folder), or with the chosen file's folder mounted
// read-only in a mount namespace of its own. It proves its setting before the restore and says
// when it cannot make it, so that the test fails instead of passing on a folder it could write.
//
// Usage: restore_probe unwritable-folder|read-only-mount <chosen file> <data folder> [<uid>]
// Prints "restored" or the restore's failure text. Exit status: 0 restored, 1 refused, 2 wrong
// usage, 3 the setting could not be made (its reason on the standard error stream).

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

#include "base/clock.h"
#include "storage/backup.h"
#include "storage/database.h"

namespace {

namespace fs = std::filesystem;

int setting_failed(const std::string& what) {
  std::fprintf(stderr, "restore_probe: %s: %s\n", what.c_str(), std::strerror(errno));
  return 3;
}

// True when a file can be made in `folder`; `error` then holds nothing, else the reason.
bool can_create_in(const fs::path& folder, int& error) {
  const fs::path probe = folder / ".restore-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool write_text(const char* path, std::string_view text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  return static_cast<bool>(file);
}

// Becomes the user `uid` (with the group of the same number and no other groups).
bool become(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// Mounts `folder` over itself read-only in a mount namespace of this process; an unprivileged
// process first takes a user namespace in which it is root.
bool mount_read_only(const fs::path& folder) {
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
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const std::string_view mode = argv[1];
  const fs::path chosen = argv[2];
  const fs::path data = argv[3];
  const fs::path folder = chosen.parent_path();
  if (mode == "unwritable-folder") {
    if (argc == 5 && !become(static_cast<uid_t>(std::strtoul(argv[4], nullptr, 10)))) {
      return setting_failed("cannot become the other user");
    }
  } else if (mode == "read-only-mount") {
    if (!mount_read_only(folder)) return setting_failed("cannot mount the folder read-only");
  } else {
    return 2;
  }
  int error = 0;
  if (can_create_in(folder, error)) {
    errno = 0;
    return setting_failed("the chosen file's folder is writable: " + folder.string());
  }
  const int expected = mode == "read-only-mount" ? EROFS : EACCES;
  if (error != expected) {
    errno = error;
    return setting_failed("the chosen file's folder refuses a new file for another reason");
  }

  vellumark::SystemClock clock;
  auto restored = vellumark::restore_from_file(chosen, vellumark::database_file_in(data), clock);
  std::printf("%s", restored ? "restored" : restored.error().text.c_str());
  return restored ? 0 : 1;
}
