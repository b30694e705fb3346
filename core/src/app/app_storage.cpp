/*
 * Turns the application handle into the folders and database file that commands use. Every path
 * under the data folder fails when that folder is unset or, with a lock held, no longer the locked
 * one. open_storage clears earlier sessions' leftovers once, then opens and migrates the database
 * while the check flag is published, then reclaims unfinished imports once. close_storage folds
 * the log at session end.
 */
#include "app/app_storage.h"

#include <fmt/format.h>

#include <mutex>

#include "app/app_context.h"
#include "app/log_folders.h"
#include "app/single_instance.h"
#include "base/log_line.h"
#include "documents/client_folders.h"
#include "documents/document_store.h"
#include "files/scratch_folder.h"
#include "files/stale_files.h"
#include "formwriter/application_pdf.h"
#include "net/http_client.h"
#include "storage/database.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<fs::path> app_data_folder(const AppContext& app) {
  if (app.app_data_dir.empty()) return fail("папка данных приложения не определена");
  // With no lock (tests, tools) only the emptiness check applies. With one, a path that no longer
  // names the locked folder fails rather than using a different folder at the old place.
  if (app.data_folder_lock && !app.data_folder_lock->still_at(app.app_data_dir)) {
    return fail(fmt::format(
        "папка данных {} перемещена или удалена во время работы программы — закройте Веллумарк и "
        "запустите его снова",
        app.app_data_dir.string()));
  }
  return app.app_data_dir;
}

Result<fs::path> database_file(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return database_file_in(*folder);
}

void close_storage(AppContext& app) {
  auto path = database_file(app);
  // Without a database path there is nothing to fold, and the session ends without a log line.
  if (!path) return;
  if (auto folded = fold_log(*path); !folded) {
    write_log_line("vellumark: the database log stays for the next start: ", folded.error().trail,
                   log_folders(app));
  }
}

Result<fs::path> documents_folder(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return *folder / "documents";
}

Result<fs::path> forms_folder(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return *folder / "outputs";
}

Result<fs::path> scratch_folder(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return *folder / "scratch";
}

Result<fs::path> updates_folder(const AppContext& app) {
  if (app.local_data_dir.empty()) return fail("папка локальных данных не определена");
  return app.local_data_dir / "updates";
}

void clear_leftovers(const AppContext& app) {
  std::call_once(app.leftovers_cleared, [&app] {
    if (auto documents = documents_folder(app)) remove_document_temporaries(*documents);
    if (auto forms = forms_folder(app)) remove_temporaries_below(*forms, is_form_temporary);
    if (auto scratch = scratch_folder(app)) remove_scratch_folders(*scratch);
    // try_to_lock is used rather than waiting. A download holding updates_lock runs on the task
    // pool, so the updates folder is skipped for the whole session instead of blocking the worker,
    // because call_once still counts the clearing as done.
    std::unique_lock no_download(app.updates_lock, std::try_to_lock);
    if (!no_download.owns_lock()) return;
    if (auto updates = updates_folder(app)) remove_temporaries_in(*updates, is_download_temporary);
  });
}

Result<Connection> open_storage(const AppContext& app) {
  clear_leftovers(app);
  auto path = database_file(app);
  if (!path) return fail(path.error());
  auto connection = open_and_migrate(*path, database_check_notice(app));
  // A failed open returns before the call_once, which stays unspent, so unfinished imports are
  // taken back at the first opening that succeeds.
  if (!connection) return connection;
  // Like the leftovers, on the command worker before any import of this session has begun.
  std::call_once(app.unfinished_imports_removed, [&] {
    if (auto documents = documents_folder(app)) remove_unfinished_imports(*connection, *documents);
  });
  return connection;
}

CheckNotice database_check_notice(const AppContext& app) {
  // The lambda captures app by reference, so the notice must not outlive the handle it writes
  // into.
  return [&app](bool checking) { app.database_check_under_way = checking; };
}

Result<fs::path> clients_root(const AppContext& app) {
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  return stored_clients_folder(*folder);
}

}  // namespace vellumark
