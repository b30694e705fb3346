#pragma once
// The private temporary folder of one recognition, for the page images of a scanned PDF, and the
// clean-up of folders that an interrupted run left behind.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The name prefix of every scratch folder.
inline constexpr std::string_view kScratchPrefix = "vellumark-ocr-";

// Owns one freshly made folder "vellumark-ocr-XXXXXX" (mkdtemp: a new name, mode 0700, never an
// existing folder or link) and deletes it with everything in it when it goes out of scope; a
// failure to delete is ignored.
class ScratchFolder {
 public:
  // Makes the folder inside `temp_root`. Fails with the operating system's error text.
  static Result<ScratchFolder> create(const std::filesystem::path& temp_root);

  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;  // empty once moved from
};

// Deletes the scratch folders in `temp_root` that an earlier run left behind: entries whose name
// begins with the prefix, that are real folders (a link of that name is left alone and never
// followed), owned by this user, and last written more than 24 hours before `now_unix_seconds`.
// A folder written exactly 24 hours ago, or in the future, stays. Every failure (listing,
// reading, deleting) is ignored.
void remove_stale_scratch_folders(const std::filesystem::path& temp_root,
                                  std::int64_t now_unix_seconds);

}  // namespace vellumark
