#pragma once
// The tree of client folders: one clients folder chosen in the settings, with one folder per
// client directly under it. Resolving the clients folder, creating a client's folder under a
// name that is safe on every system the tree may be shared with, and listing the document files
// a client's folder holds.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

class FolderEntries;

// One listed file of a client folder: its display name and its path.
struct ListedFile {
  std::string name;            // the name shown to the user
  std::filesystem::path path;  // where the file is
};

// The clients folder stored in the settings of the application-data folder `app_data_dir`, in
// canonical form (links resolved). Fails with
// "папка клиентов не выбрана в Настройках" when none is chosen, the path rule's message for a
// malformed stored value, "папка клиентов недоступна" when it is not an existing folder, or the
// system's text when it cannot be resolved.
Result<std::filesystem::path> stored_clients_folder(const std::filesystem::path& app_data_dir);

// The part of `stored_clients_folder` after the settings were read: `stored` is the
// `clients_folder` value (nullopt when the key is absent).
Result<std::filesystem::path> resolve_clients_folder(const std::optional<std::string>& stored);

// The name a client's folder gets for `base_name`: characters no folder name may hold on Windows
// become "_", control characters and spaces become spaces, and white space and full stops are
// taken off the end (white space off the start too); full stops left at the start become "_",
// so that the folder is never hidden. May be empty.
std::string client_folder_name(std::string_view base_name);

// Creates a new private folder (mode 0700) for a client directly under `root` and returns its
// path as text (`root` joined with the folder's name). The name is `client_folder_name(base_name)`,
// or "{} ({})" of it and the first free number from 2 to 99 when the plain name is taken. Creation
// itself decides what is taken, so two calls at the same moment never answer with the same folder.
// Fails with "пустое имя папки клиента", "папка клиентов не найдена: {} — выберите её в
// Настройках", "слишком много одноимённых папок клиента" or the system's text; a failure creates
// nothing.
Result<std::string> make_client_folder(const std::string& root, std::string_view base_name);

// The supported document files (pdf, jpg, jpeg, png, tif, tiff in any ASCII case) directly in
// `dir`, each with its name for display (invalid UTF-8 replaced by U+FFFD) and its path (`dir`
// joined with the name as stored on disk), links followed, sorted by their lower-cased names
// (stable for equal ones). Fails with "папка клиента не найдена: {}" when `dir` is not a folder or
// the system's text when it cannot be listed; entries that cannot be read are skipped and the
// listing goes on (it ends early only when reading fails many times in a row).
Result<std::vector<ListedFile>> scan_client_folder(const std::string& dir);

// The same over entries already being read from `dir` (its existence is not checked again).
Result<std::vector<ListedFile>> scan_client_folder(const std::string& dir, FolderEntries& entries);

}  // namespace vellumark
