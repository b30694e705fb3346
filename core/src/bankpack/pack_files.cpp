/*
 * Holds the cache's naming and folder helpers. Names are tested by their bytes, and real folders
 * are checked with lstat. Visible regular files are listed, and first_visible_file picks the least
 * of them in path order.
 */
#include "bankpack/pack_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/os_error.h"
#include "base/utf8.h"
#include "files/folder_entries.h"

namespace vellumark {

namespace fs = std::filesystem;

bool is_pack_file_name(std::string_view name) {
  // Bytes, not characters: a name that is not UTF-8 may still end in ".json".
  const std::size_t dot = name.rfind('.');
  // "a.json" has its dot at 1 and gives true. ".json" (dot at 0), "a.JSON", "a." and "a.json.part"
  // give false.
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "json";
}

bool is_hidden_name(std::string_view name) { return name.starts_with('.'); }

bool path_order_less(const fs::path& a, const fs::path& b) { return a.compare(b) < 0; }

std::string display_path(const fs::path& path) { return repair_utf8(path.native()); }

Result<void> require_real_folder(const fs::path& folder) {
  struct stat info {};
  const std::string step = "open folder " + folder.string();
  // lstat does not follow a link, so a link to a folder is refused with ELOOP instead of being
  // accepted.
  if (::lstat(folder.c_str(), &info) != 0) return fail(os_failure(errno, step));
  if (S_ISLNK(info.st_mode)) return fail(os_failure(ELOOP, step));
  if (!S_ISDIR(info.st_mode)) return fail(os_failure(ENOTDIR, step));
  return {};
}

Result<std::vector<fs::path>> list_visible_files(const fs::path& folder) {
  Result<std::vector<std::string>> names = list_folder_names(folder.native());
  if (!names) return fail(names.error());
  std::vector<fs::path> files;
  for (const std::string& name : *names) {
    if (is_hidden_name(name)) continue;
    fs::path path = folder / name;
    std::error_code error;
    // is_regular_file follows links. Its error_code form skips an entry that cannot be examined
    // instead of throwing.
    if (fs::is_regular_file(path, error)) files.push_back(std::move(path));
  }
  return files;
}

Result<fs::path> first_visible_file(const fs::path& folder) {
  Result<std::vector<fs::path>> files = list_visible_files(folder);
  if (!files) return fail(files.error());
  if (files->empty()) return fs::path();
  // The list is known to be non-empty here, so min_element gives a real element.
  return *std::min_element(files->begin(), files->end(), path_order_less);
}

}  // namespace vellumark
