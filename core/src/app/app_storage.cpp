#include "app/app_storage.h"

#include <cstdio>

#include "app/app_context.h"
#include "documents/client_folders.h"
#include "storage/database.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<fs::path> app_data_folder(const AppContext& app) {
  if (app.app_data_dir.empty()) return fail("папка данных приложения не определена");
  return app.app_data_dir;
}

Result<fs::path> database_file(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return database_file_in(*folder);
}

void close_storage(AppContext& app) {
  auto path = database_file(app);
  if (!path) return;
  if (auto folded = fold_log(*path); !folded) {
    std::fprintf(stderr, "vellumark: the database log stays for the next start: %s\n",
                 folded.error().c_str());
  }
}

Result<Connection> open_storage(const AppContext& app) {
  auto path = database_file(app);
  if (!path) return fail(path.error());
  return open_and_migrate(*path);
}

Result<fs::path> clients_root(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return stored_clients_folder(*folder);
}

}  // namespace vellumark
