#include "files/file_rename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/os_error.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Makes a finished rename survive a crash; a folder that cannot be flushed is no failure. `file`
// is relative to the open folder `base` (or AT_FDCWD).
void flush_folder_of(int base, const fs::path& file) {
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<void> rename_file(const fs::path& from, const fs::path& to) {
  return rename_file_at(AT_FDCWD, from, to);
}

Result<void> rename_file_at(int folder, const fs::path& from, const fs::path& to) {
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    return fail(os_error_text(errno));
  }
  flush_folder_of(folder, to);
  return {};
}

}  // namespace vellumark
