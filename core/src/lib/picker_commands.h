#pragma once
// The file pickers of the page: each shows a native dialog and answers with a one-time token for
// the chosen file, never with its path. They wait on the user without holding a thread: the
// dialog's answer finishes the command.

#include <filesystem>
#include <functional>
#include <string>

#include "lib/command.h"
#include "lib/pickers.h"

namespace vellumark {

// The type list of the import dialog: "Документы" with pdf, jpg, jpeg, png, tif, tiff.
const FileFilter& document_filter();
// The type list of the backup dialogs: "База данных Веллумарк" with db.
const FileFilter& database_filter();

// The name the backup dialog proposes: "vellumark-{}.db" with whole Unix seconds, 0 before 1970.
std::string suggested_backup_name(std::int64_t unix_seconds);

// What a picker does with the chosen path once the dialog has closed; runs on the task pool.
using ChosenStep = std::function<Result<Reply>(const std::filesystem::path& chosen)>;

// The answer handler of a picker's dialog: a closed dialog (or an answer that is no local path)
// fails the command with `cancel_message`, a dialog that could not be shown with its own text,
// and a chosen path goes to `use`.
PickedFn after_dialog(Completion done, std::string cancel_message, ChosenStep use);

// The application's dialogs; fails the command through `done` and gives nullptr when there are
// none.
PickerService* pickers_or_fail(AppContext& app, const Completion& done);

// `pick_import_file`: FileToken {name, "import" token}; "файл не выбран" on cancel.
void pick_import_file_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_backup_target`: the text of a "backup" token for the path to write; "файл не выбран".
void pick_backup_target_command(AppContext& app, const CommandArgs& args, Completion done);
// `pick_restore_file`: the text of a "restore" token for the chosen copy; "файл не выбран".
void pick_restore_file_command(AppContext& app, const CommandArgs& args, Completion done);

}  // namespace vellumark
