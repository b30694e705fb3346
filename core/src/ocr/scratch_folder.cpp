/*
 * Makes one recognition's folder with mkdtemp under a private root and removes it, with its
 * contents, when the owning object is destroyed. The name test lets the start-of-session sweep
 * pick out exactly such folders left behind. Moving an owner empties the source's path, so one
 * object deletes a given folder.
 */
#include "ocr/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/os_error.h"
#include "files/file_ops.h"
#include "files/stale_files.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The characters mkdtemp puts in place of "XXXXXX".
bool is_ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_scratch_folder_name(std::string_view name) {
  if (!name.starts_with(kScratchPrefix)) return false;
  std::string_view chosen = name.substr(kScratchPrefix.size());
  // mkdtemp replaces exactly six characters, so "ocr-" followed by five or seven is some other
  // entry and stays.
  if (chosen.size() != 6) return false;
  for (char c : chosen) {
    if (!is_ascii_letter_or_digit(c)) return false;
  }
  return true;
}

Result<ScratchFolder> ScratchFolder::create(const fs::path& scratch_root) {
  if (auto made = create_private_folders(scratch_root); !made) return fail(made.error());
  // mkdtemp edits this buffer in place; on success it holds the new folder's name, which becomes
  // the owned path.
  std::string pattern = (scratch_root / (std::string(kScratchPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(os_failure(errno, "create temporary folder " + pattern));
  }
  return ScratchFolder(fs::path(pattern));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) {
  // The cleared path makes the moved-from destructor return early, so the folder the new owner
  // holds is left alone.
  other.path_.clear();
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a removal failure from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

void remove_scratch_folders(const fs::path& scratch_root) {
  remove_temporary_folders_in(scratch_root, is_scratch_folder_name);
}

}  // namespace vellumark
