/*
 * Gathers the folders the log must recognise from the application handle. The data and local-data
 * folders go in as the program's own. The document store, the forms folder, the clients folder
 * named in the settings and each folder granted for export go in as naming clients.
 */
#include "app/log_folders.h"

#include <system_error>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/folder_grants.h"
#include "documents/client_folders.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Adds `folder` to `list` as given and, when that differs, with its links resolved: a trail may
// name a path in either form.
void add_folder(std::vector<fs::path>& list, const fs::path& folder) {
  if (folder.empty()) return;
  list.push_back(folder);
  std::error_code error;
  // weakly_canonical resolves links even when the end of the path does not exist yet. On error
  // only the given form is kept.
  const fs::path resolved = fs::weakly_canonical(folder, error);
  if (!error && resolved != folder) list.push_back(resolved);
}

void add_folder(std::vector<fs::path>& list, const Result<fs::path>& folder) {
  if (folder) add_folder(list, *folder);
}

}  // namespace

LogFolders log_folders(const AppContext& app) {
  LogFolders folders;
  add_folder(folders.program_own, app.app_data_dir);
  add_folder(folders.program_own, app.local_data_dir);
  add_folder(folders.naming_clients, documents_folder(app));
  add_folder(folders.naming_clients, forms_folder(app));
  // The settings are read only while the data folder still checks out, so a moved data folder adds
  // no clients folder.
  if (Result<fs::path> data = app_data_folder(app)) {
    const SettingsMap settings = load_settings(*data);
    if (auto chosen = settings.find(std::string(setting_key::clients_folder));
        chosen != settings.end()) {
      add_folder(folders.naming_clients, fs::path(chosen->second));
    }
  }
  if (app.folder_grants != nullptr) {
    for (const fs::path& chosen : app.folder_grants->folders()) {
      add_folder(folders.naming_clients, chosen);
    }
  }
  return folders;
}

}  // namespace vellumark
