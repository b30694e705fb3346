#include "files/file_rename.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/log_names.h"
#include "base/os_error.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How many names rename_to_free_name() tries: far more than a folder of the program's copies
// ever holds, and a bound should every candidate be taken.
constexpr unsigned kMostCandidates = 100000;

// Makes a finished rename survive a crash; a folder that cannot be flushed is no failure. `file`
// is relative to the open folder `base` (or AT_FDCWD).
void flush_folder_of(int base, const fs::path& file) {
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string rename_step(const fs::path& from, const fs::path& to) {
  return fmt::format("rename {} to {}", private_name(from), private_name(to));
}

}  // namespace

Result<void> rename_file(const fs::path& from, const fs::path& to) {
  return rename_file_at(AT_FDCWD, from, to);
}

Result<void> rename_file_at(int folder, const fs::path& from, const fs::path& to) {
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    return fail(os_failure(errno, rename_step(from, to)));
  }
  flush_folder_of(folder, to);
  return {};
}

Result<bool> rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    flush_folder_of(AT_FDCWD, to);
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return fail(os_failure(errno, rename_step(from, to)));
  // A file system without the no-replace rename. The program's writers of these names run one
  // at a time, and one program runs per data folder, so nothing of ours comes in between.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return false;
  if (errno != ENOENT) return fail(os_failure(errno, "look at " + private_name(to)));
  if (auto moved = rename_file(from, to); !moved) return fail(moved.error());
  return true;
}

Result<fs::path> rename_to_free_name(const fs::path& from, const CandidateName& candidate,
                                     const CandidateFree& also_free) {
  for (unsigned number = 1; number <= kMostCandidates; ++number) {
    fs::path name = candidate(number);
    if (also_free && !also_free(name)) continue;
    auto renamed = rename_without_replacing(from, name);
    if (!renamed) return fail(renamed.error());
    if (*renamed) return name;
  }
  return fail(os_failure(EEXIST, fmt::format("rename {} to a free name", private_name(from))));
}

}  // namespace vellumark
