#pragma once
// The file pickers of the page: each shows a native dialog and answers with a one-time token for
// the chosen file, never with its path. They run as tasks: the dialog waits on the user.

#include "lib/command.h"
#include "lib/pickers.h"

namespace vellumark {

// The type list of the import dialog: "Документы" with pdf, jpg, jpeg, png, tif, tiff.
const FileFilter& document_filter();
// The type list of the backup dialogs: "База данных Веллумарк" with db.
const FileFilter& database_filter();

// The name the backup dialog proposes: "vellumark-{}.db" with whole Unix seconds, 0 before 1970.
std::string suggested_backup_name(std::int64_t unix_seconds);

// `pick_import_file`: FileToken {name, "import" token}; "файл не выбран" on cancel.
Result<Reply> pick_import_file_command(AppContext& app, const CommandArgs& args);
// `pick_backup_target`: the text of a "backup" token for the path to write; "файл не выбран".
Result<Reply> pick_backup_target_command(AppContext& app, const CommandArgs& args);
// `pick_restore_file`: the text of a "restore" token for the chosen copy; "файл не выбран".
Result<Reply> pick_restore_file_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
