#include "app/folder_privacy.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "files/file_ops.h"
#include "files/folder_entries.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

void report(const fs::path& folder, const Result<void>& made) {
  if (made) return;
  std::fprintf(stderr, "vellumark: the folder %s stays open to other users: %s\n", folder.c_str(),
               made.error().trail.c_str());
}

void keep_private(const fs::path& root) {
  std::error_code missing;
  if (!fs::exists(root, missing)) return;
  report(root, make_folder_private(root, LinkRule::follow));
  auto names = list_folder_names(root.string());
  if (!names) return;
  for (const std::string& name : *names) {
    const fs::path entry = root / name;
    std::error_code error;
    // Files and links stay as they are; only the folders themselves are the program's to close.
    if (fs::symlink_status(entry, error).type() != fs::file_type::directory) continue;
    report(entry, make_folder_private(entry));
  }
}

}  // namespace

mode_t make_new_files_private() {
  const mode_t user_mask = ::umask(0077);
  ::umask(user_mask | 0077);
  return user_mask;
}

void keep_program_folders_private(const AppFolders& folders) {
  keep_private(folders.app_data_dir);
  keep_private(folders.local_data_dir);
}

}  // namespace vellumark
