#include "bankpack/original_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bankpack/pack_files.h"
#include "base/os_error.h"
#include "base/text.h"
#include "files/file_ops.h"
#include "files/folder_entries.h"
#include "files/regular_file.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Hidden names, so that a half-written file is never taken for the form or the marker.
constexpr std::string_view kFormTemporary = ".original.part";
constexpr std::string_view kMarkerTemporary = ".shelf.part";
// The marker holds one shelf file name (at most 255 bytes); room to spare for a line end.
constexpr std::uint64_t kMaxMarkerBytes = 4096;

// Removes every regular file of `folder` (links are not regular files) but `keep`.
void remove_files_but(const fs::path& folder, std::string_view keep) {
  Result<std::vector<std::string>> names = list_folder_names(folder.native());
  if (!names) return;
  for (const std::string& name : *names) {
    if (name == keep) continue;
    const fs::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlink(path.c_str());
  }
}

Result<void> write_in_place(const fs::path& folder, std::string_view temporary,
                            std::string_view name, std::string_view bytes) {
  const fs::path temporary_path = folder / temporary;
  Result<void> written = write_file_atomically(temporary_path, folder / name, bytes);
  if (!written) ::unlink(temporary_path.c_str());
  return written;
}

}  // namespace

bool original_is_current(const fs::path& folder, std::string_view shelf_name) {
  // Anything longer than a name, or not a regular file, is no marker: never waited on.
  Result<std::string> marker = read_own_file(folder / kShelfMarker, kMaxMarkerBytes);
  if (!marker || trim_unicode_space(*marker) != shelf_name) return false;
  Result<std::vector<fs::path>> files = list_visible_files(folder);
  return files && !files->empty();
}

Result<void> store_original(const fs::path& folder, const OriginalForm& form,
                            std::string_view shelf_name) {
  // Each level is made, then checked, so nothing is made or removed beyond a linked folder.
  for (const fs::path& level : {folder.parent_path(), folder}) {
    if (Result<void> made = create_private_folders(level); !made) return made;
    if (Result<void> real = require_real_folder(level); !real) return real;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(form.bytes.data()), form.bytes.size());
  if (Result<void> put = write_in_place(folder, kFormTemporary, form.name, bytes); !put) return put;
  remove_files_but(folder, form.name);
  return write_in_place(folder, kMarkerTemporary, kShelfMarker, shelf_name);
}

}  // namespace vellumark
