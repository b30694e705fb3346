#include "ocr/scratch_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/os_error.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kStaleAfterSeconds = 86'400;

}  // namespace

Result<ScratchFolder> ScratchFolder::create(const fs::path& temp_root) {
  std::string pattern = (temp_root / (std::string(kScratchPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(os_failure(errno, "create temporary folder " + pattern));
  }
  return ScratchFolder(fs::path(pattern));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void remove_stale_scratch_folders(const fs::path& temp_root, std::int64_t now_unix_seconds) {
  std::error_code error;
  fs::directory_iterator entries(temp_root, error);
  if (error) return;
  const uid_t me = ::getuid();
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return;
    const fs::path& path = entries->path();
    if (!path.filename().string().starts_with(kScratchPrefix)) continue;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != me) {
      continue;
    }
    if (now_unix_seconds - static_cast<std::int64_t>(info.st_mtime) <= kStaleAfterSeconds) continue;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
}

}  // namespace vellumark
