#pragma once
// The pickers of the page: each shows a native dialog. A chosen file comes back as a one-time
// token, never as its path; the chosen clients folder is stored in the settings. They wait on the
// user without holding a thread: the dialog's answer finishes the command.

#include "app/pickers.h"
#include "dispatch/command.h"

namespace vellumark {

// The type list of the import dialog: "Документы" with the importable extensions.
const FileFilter& document_filter();
// The type list of the backup dialogs: "База данных Веллумарк" with db.
const FileFilter& database_filter();

// `pick_import_file`: FileToken {name, "import" token}; "файл не выбран" on cancel.
void pick_import_file_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_backup_target`: the text of a "backup" token for the path to write; "файл не выбран".
void pick_backup_target_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_restore_file`: the text of a "restore" token for the chosen copy; "файл не выбран".
void pick_restore_file_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_clients_folder`: lets the user choose an existing local folder (the dialog opens in the
// clients folder chosen before, else in the home folder) and stores it as the setting
// "clients_folder"; replies its path text. "папка не выбрана" on cancel.
void pick_clients_folder_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_export_folder`: lets the user choose an existing local folder for the package export
// (the dialog opens as the clients folder's does), grants it for this run and remembers it for
// the next ones; replies {id, name}: the id the page names the folder by, and the folder's name.
// The path never reaches the page. "папка не выбрана" on cancel.
void pick_export_folder_command(AppContext& app, const CommandArgs& args, Completion done);

}  // namespace vellumark
