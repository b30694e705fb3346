#pragma once
// The folder the package export was last bound to, remembered across restarts in
// "export-folder.json" of the application-data folder: the id the page knows it by and its path.
// The file is the program's own. The settings file would not do: the page writes any key of it,
// and a path the page could write is a path it could point the export at.

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace vellumark {

// One remembered folder.
struct RememberedFolder {
  std::string id;              // the folder's id as the page keeps it (random_name_text)
  std::filesystem::path path;  // the chosen folder, canonical when it was chosen
};

// The folder remembered in `data_dir`; nullopt when there is none, or the file is not one this
// program wrote (unreadable, not one object of the two texts, a path that is not absolute).
std::optional<RememberedFolder> load_remembered_folder(const std::filesystem::path& data_dir);

// Remembers `folder` in `data_dir` (which must exist) in place of the one before, written
// beside the file and renamed over it (mode 0600). A path that is not valid UTF-8 cannot be
// written as JSON text and is refused with "путь папки не в UTF-8"; otherwise a failure is the
// operating system's text.
Result<void> save_remembered_folder(const std::filesystem::path& data_dir,
                                    const RememberedFolder& folder);

}  // namespace vellumark
