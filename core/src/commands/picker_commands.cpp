#include "commands/picker_commands.h"

#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/folder_grants.h"
#include "app/log_folders.h"
#include "base/log_line.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "dispatch/file_tokens.h"
#include "documents/client_folders.h"
#include "documents/document_types.h"
#include "files/file_ops.h"
#include "json/records_json.h"
#include "paths/path_rules.h"
#include "storage/backup.h"
#include "storage/remembered_folder.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {

namespace {

constexpr const char* kNoFile = "файл не выбран";
constexpr const char* kNoFolder = "папка не выбрана";
constexpr const char* kNotAFolder = "нужна существующая локальная папка";

// The file's name for display: the path's last component when it is valid UTF-8, else "документ".
std::string display_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !is_valid_utf8(name)) return "документ";
  return name;
}

// Where a folder dialog opens: the clients folder when one is chosen and there, else nothing (the
// dialog then opens in the home folder).
std::filesystem::path folder_dialog_start(const AppContext& app) {
  Result<std::filesystem::path> clients = clients_root(app);
  return clients ? *clients : std::filesystem::path();
}

// Remembers the export folder for the next runs. Only a convenience: should it fail, the folder
// still serves this run, and the broker chooses it again after a restart.
void remember_export_folder(const AppContext& app, const RememberedFolder& folder) {
  Result<std::filesystem::path> data = app_data_folder(app);
  Result<void> saved = data ? create_private_folders(*data) : Result<void>(fail(data.error()));
  if (saved) saved = save_remembered_folder(*data, folder);
  if (!saved) {
    write_log_line("vellumark: the export folder is not remembered: ", saved.error().trail,
                   log_folders(app));
  }
}

// What a picker does with the chosen path once the dialog has closed; runs on the task pool.
using ChosenStep = std::function<Result<Reply>(const std::filesystem::path& chosen)>;

// The answer handler of a picker's dialog: a closed dialog (or an answer that is no local path)
// fails the command with `cancel_message`, a dialog that could not be shown with its own text,
// and a chosen path goes to `use`.
PickedFn after_dialog(Completion done, std::string cancel_message, ChosenStep use) {
  return [done = std::move(done), cancel_message = std::move(cancel_message),
          use = std::move(use)](Result<PickedPath> answer) {
    done.finish([answer = std::move(answer), cancel_message, use]() -> Result<Reply> {
      if (!answer) return fail(answer.error());
      if (!answer->has_value() || (*answer)->empty()) return fail(cancel_message);
      return use(**answer);
    });
  };
}

// The application's dialogs; fails the command through `done` and gives nullptr when there are
// none.
PickerService* pickers_or_fail(AppContext& app, const Completion& done) {
  if (app.pickers == nullptr) {
    done.finish([]() -> Result<Reply> { return fail("окно выбора файлов недоступно"); });
  }
  return app.pickers;
}

}  // namespace

const FileFilter& document_filter() {
  static const FileFilter filter{"Документы",
                                 {kImportableExtensions.begin(), kImportableExtensions.end()}};
  return filter;
}

const FileFilter& database_filter() {
  static const FileFilter filter{"База данных Веллумарк", {"db"}};
  return filter;
}

void pick_import_file_command(AppContext& app, const CommandArgs&, Completion done) {
  PickerService* pickers = pickers_or_fail(app, done);
  if (!pickers) return;
  pickers->open_file(
      document_filter(), after_dialog(done, kNoFile, [&app](const std::filesystem::path& path) {
        FileToken file{display_name(path), issue_token(TokenKind::import_file, path, *app.clock)};
        return Result<Reply>(to_json(file));
      }));
}

void pick_backup_target_command(AppContext& app, const CommandArgs&, Completion done) {
  // The name is fixed when the command starts, before the dialog waits on the user.
  const std::string suggested = backup_file_name(*app.clock);
  PickerService* pickers = pickers_or_fail(app, done);
  if (!pickers) return;
  pickers->save_file(database_filter(), suggested,
                     after_dialog(done, kNoFile, [&app](const std::filesystem::path& path) {
                       return Result<Reply>(Json(issue_token(TokenKind::backup, path, *app.clock)));
                     }));
}

void pick_restore_file_command(AppContext& app, const CommandArgs&, Completion done) {
  PickerService* pickers = pickers_or_fail(app, done);
  if (!pickers) return;
  pickers->open_file(
      database_filter(), after_dialog(done, kNoFile, [&app](const std::filesystem::path& path) {
        return Result<Reply>(Json(issue_token(TokenKind::restore, path, *app.clock)));
      }));
}

void pick_clients_folder_command(AppContext& app, const CommandArgs&, Completion done) {
  PickerService* pickers = pickers_or_fail(app, done);
  if (!pickers) return;
  pickers->choose_folder(
      folder_dialog_start(app),
      after_dialog(done, kNoFolder, [&app](const std::filesystem::path& chosen) -> Result<Reply> {
        if (!is_existing_local_folder(chosen)) return fail(kNotAFolder);
        std::string text = repair_utf8(chosen.native());
        auto folder = app_data_folder(app);
        if (!folder) return fail(folder.error());
        if (auto saved = update_setting(*folder, setting_key::clients_folder, text); !saved) {
          return fail(saved.error());
        }
        return Json(text);
      }));
}

void pick_export_folder_command(AppContext& app, const CommandArgs&, Completion done) {
  PickerService* pickers = pickers_or_fail(app, done);
  if (!pickers) return;
  if (app.folder_grants == nullptr) {
    done.finish([]() -> Result<Reply> { return fail("запись в папку недоступна"); });
    return;
  }
  pickers->choose_folder(
      folder_dialog_start(app),
      after_dialog(done, kNoFolder, [&app](const std::filesystem::path& chosen) -> Result<Reply> {
        if (!is_existing_local_folder(chosen)) return fail(kNotAFolder);
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::canonical(chosen, error);
        if (error) return fail(os_failure(error, "resolve " + private_name(chosen)));
        const std::string id = app.folder_grants->grant(folder);
        remember_export_folder(app, {id, folder});
        std::string name = folder.filename().native();
        Json reply = Json::object();
        reply["id"] = id;
        reply["name"] = repair_utf8(name.empty() ? folder.native() : name);
        return reply;
      }));
}

}  // namespace vellumark
