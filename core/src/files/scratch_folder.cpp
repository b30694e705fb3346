#include "files/scratch_folder.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/random_text.h"
#include "base/text.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "files/folder_descriptor.h"
#include "files/stale_files.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 2> kScratchPrefixes = {kRecognitionScratch,
                                                              kDownloadScratch};
// The letters or digits after a private folder's prefix.
constexpr std::size_t kChosenLength = 6;
// New names tried before giving up: a clash among six random letters is already rare.
constexpr int kMostTries = 100;

// Moves the link at `scratch_root` out of the way, to the first free kSetAsideScratchLink name
// beside it.
Result<void> set_link_aside(const fs::path& scratch_root) {
  auto candidate = [&scratch_root](unsigned number) {
    std::string name(kSetAsideScratchLink);
    if (number > 1) name += fmt::format("-{}", number);
    return scratch_root.parent_path() / name;
  };
  auto moved = rename_to_free_name(scratch_root, candidate);
  if (!moved)
    return fail(moved.error().within("set aside the link at " + private_name(scratch_root)));
  return {};
}

// The scratch folder opened as a real folder of its parent, made or put in place of a link.
Result<FileDescriptor> open_scratch_root(const fs::path& scratch_root) {
  const fs::path parent_path = scratch_root.parent_path();
  if (auto made = create_private_folders(parent_path); !made) return fail(made.error());
  auto parent = open_folder(parent_path, LinkRule::follow);
  if (!parent) return fail(os_failure(parent.error(), "open folder " + private_name(parent_path)));
  const std::string name = scratch_root.filename().string();
  auto root = open_folder_at(parent->get(), name, MissingFolder::create);
  if (!root && root.error() == ELOOP) {
    if (auto aside = set_link_aside(scratch_root); !aside) return fail(aside.error());
    root = open_folder_at(parent->get(), name, MissingFolder::create);
  }
  if (!root) return fail(os_failure(root.error(), "open folder " + private_name(scratch_root)));
  return std::move(*root);
}

}  // namespace

bool is_scratch_folder_name(std::string_view name) {
  for (std::string_view prefix : kScratchPrefixes) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view chosen = name.substr(prefix.size());
    if (chosen.size() != kChosenLength) return false;
    for (char c : chosen) {
      if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
    }
    return true;
  }
  return false;
}

Result<ScratchFolder> ScratchFolder::create(const fs::path& scratch_root, std::string_view prefix) {
  auto root = open_scratch_root(scratch_root);
  if (!root) return fail(root.error());
  int error = EEXIST;
  for (int tries = 0; tries < kMostTries && error == EEXIST; ++tries) {
    // Hexadecimal digits are letters and digits too.
    std::string name = std::string(prefix) + random_name_text().substr(0, kChosenLength);
    if (::mkdirat(root->get(), name.c_str(), 0700) == 0) {
      fs::path path = scratch_root / name;
      return ScratchFolder(std::move(*root), std::move(name), std::move(path));
    }
    error = errno;
  }
  return fail(os_failure(
      error, fmt::format("create a folder {}XXXXXX in {}", prefix, private_name(scratch_root))));
}

ScratchFolder::~ScratchFolder() {
  if (root_.get() >= 0) remove_folder_tree_at(root_.get(), name_);
}

void remove_scratch_folders(const fs::path& scratch_root) {
  remove_temporary_folders_in(scratch_root, is_scratch_folder_name);
}

}  // namespace vellumark
