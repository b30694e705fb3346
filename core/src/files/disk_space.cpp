/*
 * Measures disk cost before copying: data_bytes_within counts only the bytes of a file that lie in
 * data runs, through for_each_data_run, and free_bytes_in asks statvfs for the room this user may
 * still write.
 */
#include "files/disk_space.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<std::uint64_t> data_bytes_within(const fs::path& path, std::uint64_t limit) {
  auto file = open_for_reading(path);
  if (!file) return fail(file.error());
  std::uint64_t bytes = 0;
  // The range is capped at the size the opened file reports: with a 10 MiB limit, a 4 MiB file
  // holding 1 MiB of data gives 1 MiB.
  auto counted = for_each_data_run(file->descriptor.get(), std::min(limit, file->size),
                                   [&](std::uint64_t begin, std::uint64_t end) -> Result<void> {
                                     bytes += end - begin;
                                     return {};
                                   });
  if (!counted) return fail(counted.error().within("look for data in " + private_name(path)));
  return bytes;
}

Result<std::uint64_t> free_bytes_in(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) {
    return fail(os_failure(errno, "measure the free space of " + private_name(folder)));
  }
  // f_bavail counts the blocks left to unprivileged users in units of f_frsize; widening it first
  // keeps the product in 64 bits.
  return std::uint64_t{info.f_bavail} * info.f_frsize;
}

}  // namespace vellumark
