#include "app/folder_privacy.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/log_line.h"
#include "files/file_ops.h"
#include "files/folder_entries.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Writes the folder that stays open into the log: its own path (one of the program's, or a folder
// directly in one), and the trail with the names below the program's folders.
void report(const fs::path& folder, const Result<void>& made, const LogFolders& known) {
  if (made) return;
  write_log_line("vellumark: ",
                 fmt::format("the folder {} stays open to other users: {}", private_name(folder),
                             made.error().trail),
                 known);
}

void keep_private(const fs::path& root, const LogFolders& known) {
  std::error_code missing;
  if (!fs::exists(root, missing)) return;
  report(root, make_folder_private(root, LinkRule::follow), known);
  auto names = list_folder_names(root.string());
  if (!names) return;
  for (const std::string& name : *names) {
    const fs::path entry = root / name;
    std::error_code error;
    // Files and links stay as they are; only the folders themselves are the program's to close.
    if (fs::symlink_status(entry, error).type() != fs::file_type::directory) continue;
    report(entry, make_folder_private(entry), known);
  }
}

}  // namespace

mode_t make_new_files_private() {
  const mode_t user_mask = ::umask(0077);
  ::umask(user_mask | 0077);
  return user_mask;
}

void keep_program_folders_private(const AppFolders& folders) {
  const LogFolders known{{}, {folders.app_data_dir, folders.local_data_dir}};
  keep_private(folders.app_data_dir, known);
  keep_private(folders.local_data_dir, known);
}

}  // namespace vellumark
