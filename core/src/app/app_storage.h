#pragma once
// Where the application handle keeps its data: the application-data folder, the database file in
// it and the clients folder its settings name. The layers below take these folders as plain
// paths; this is where a command turns its handle into them.

#include <filesystem>

#include "base/result.h"
#include "storage/connection.h"
#include "storage/database.h"

namespace vellumark {

struct AppContext;

// The application-data folder. Nothing is created. Fails with "папка данных приложения не
// определена" when the program has none configured, and, in a program holding the lock on its
// data folder, when the path no longer names the locked folder: a folder renamed or removed while
// the program runs is not replaced by a new one at the old path, which another start may hold.
Result<std::filesystem::path> app_data_folder(const AppContext& app);

// `vellumark.db` in the application-data folder. Nothing is created.
Result<std::filesystem::path> database_file(const AppContext& app);

// The document store: "documents" in the application-data folder, one folder per client.
Result<std::filesystem::path> documents_folder(const AppContext& app);

// The written PDF forms: "outputs" in the application-data folder, one folder per client.
Result<std::filesystem::path> forms_folder(const AppContext& app);

// The program's own scratch folder: "scratch" in the application-data folder, where recognition
// makes a private folder for each run's page images (files/scratch_folder.h). Inside the data
// folder, which one program at a time holds (single_instance.h), so that clearing it at a start
// never takes the files of a recognition under way in another program on another data folder.
// Nothing is created.
Result<std::filesystem::path> scratch_folder(const AppContext& app);

// Downloaded installers: "updates" in the local-data folder. Fails with "папка локальных данных
// не определена" when the program has none configured.
Result<std::filesystem::path> updates_folder(const AppContext& app);

// Removes, once per session, what writes killed in earlier sessions left under temporary names:
// document copies and their pictures in the client folders of the document store, forms in the
// client folders of the forms folder, and installer downloads in the updates folder (regular
// files of this user under the writers' own temporary names; links removed, never followed), and
// the folders of recognitions in the scratch folder with their page images. Runs on the command
// worker, where imports and forms are written, so none of theirs is under way; an installer
// download runs on the task pool, so the updates folder is left for the next session while one
// is.
void clear_leftovers(const AppContext& app);

// clear_leftovers(), then database_file() opened by open_and_migrate(); at the first opening of a
// session that succeeds, the imports an earlier session left unfinished are taken back
// (remove_unfinished_imports in documents/document_store.h).
Result<Connection> open_storage(const AppContext& app);

// What open_and_migrate() tells while it checks the database before its schema steps, kept in
// `app` for the start screen (database_check_under_way in app/app_context.h): on a large base and
// a slow disk the check takes minutes, and the broker sees that the base is being checked.
CheckNotice database_check_notice(const AppContext& app);

// The end of a session: folds the database's write-ahead log into its file when the database
// checks sound (fold_log). Run on the command worker after the last command. A failure, a
// damaged database's among them, is written to the standard error stream; the file and its log
// then stay as they are, and the next opening reads the log.
void close_storage(AppContext& app);

// The clients folder chosen in the settings, in canonical form: stored_clients_folder() of the
// application-data folder.
Result<std::filesystem::path> clients_root(const AppContext& app);

}  // namespace vellumark
