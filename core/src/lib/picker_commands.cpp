/*
 * Runs the native dialogs behind the page's pickers and turns the chosen path into a one-time
 * token or a saved setting, so the page never receives a path. Each command first checks that the
 * context has a dialog service, then asks it. A cancel or an empty path is turned into a failure
 * text. The file pickers give the path to issue_token with the context's clock. The folder picker
 * instead checks the folder and stores its text in the settings. The filters are built on first
 * use and shared by later calls.
 */
#include "lib/picker_commands.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include "base/utf8.h"
#include "documents/document_types.h"
#include "json/records_json.h"
#include "lib/app_context.h"
#include "lib/app_storage.h"
#include "lib/file_tokens.h"
#include "storage/settings.h"
#include "system/client_folders.h"

namespace vellumark {

namespace {

// The failure text of all three file pickers when the user closes the dialog without a choice.
constexpr const char* kNoFile = "файл не выбран";

// The service's answer with a cancel turned into `cancel_message`.
Result<std::filesystem::path> chosen(Result<PickedPath> answer, const char* cancel_message) {
  // A dialog that could not be shown keeps its own failure text.
  if (!answer) return fail(std::move(answer.error()));
  // A nullopt answer and an empty path both count as a cancel.
  if (!answer->has_value() || (*answer)->empty()) return fail(cancel_message);
  return std::move(**answer);
}

Result<PickerService*> pickers_of(AppContext& app) {
  // A context built without dialogs fails each picker instead of dereferencing null.
  if (app.pickers == nullptr) return fail("окно выбора файлов недоступно");
  return app.pickers;
}

// An absolute local path naming an existing folder (links followed); "//" starts a network or
// device name on some systems and is refused like a Windows share.
bool is_existing_local_folder(const std::filesystem::path& path) {
  const std::string& text = path.native();
  // For example "//server/share" is absolute yet refused; stat follows links, so a link to a
  // folder passes.
  if (!path.is_absolute() || text.starts_with("//") || text.starts_with("\\\\")) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file's name for display: the path's last component when it is valid UTF-8, else "документ".
std::string display_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // A path ending in a separator has an empty filename, so it also gets the generic name.
  if (name.empty() || !is_valid_utf8(name)) return "документ";
  return name;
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

std::string suggested_backup_name(std::int64_t unix_seconds) {
  // A negative clock reading becomes zero: -5 gives "vellumark-0.db", while 1700000000 gives
  // "vellumark-1700000000.db".
  return fmt::format("vellumark-{}.db", unix_seconds < 0 ? 0 : unix_seconds);
}

Result<Reply> pick_import_file_command(AppContext& app, const CommandArgs&) {
  auto pickers = pickers_of(app);
  if (!pickers) return fail(pickers.error());
  auto path = chosen((*pickers)->open_file(document_filter()), kNoFile);
  if (!path) return fail(path.error());
  // The reply carries only the display name and the import token, never the path itself.
  FileToken file{display_name(*path), issue_token(TokenKind::import_file, *path, *app.clock)};
  return to_json(file);
}

Result<Reply> pick_backup_target_command(AppContext& app, const CommandArgs&) {
  // The name is fixed when the command starts, before the dialog waits on the user.
  const std::string suggested = suggested_backup_name(app.clock->now_unix_seconds());
  auto pickers = pickers_of(app);
  if (!pickers) return fail(pickers.error());
  auto path = chosen((*pickers)->save_file(database_filter(), suggested), kNoFile);
  if (!path) return fail(path.error());
  // The reply is the bare token text as a JSON string, with no name beside it.
  return Json(issue_token(TokenKind::backup, *path, *app.clock));
}

Result<Reply> pick_restore_file_command(AppContext& app, const CommandArgs&) {
  auto pickers = pickers_of(app);
  if (!pickers) return fail(pickers.error());
  auto path = chosen((*pickers)->open_file(database_filter()), kNoFile);
  if (!path) return fail(path.error());
  return Json(issue_token(TokenKind::restore, *path, *app.clock));
}

Result<Reply> pick_clients_folder_command(AppContext& app, const CommandArgs&) {
  auto pickers = pickers_of(app);
  if (!pickers) return fail(pickers.error());
  auto answer = (*pickers)->choose_folder();
  if (!answer) return fail(answer.error());
  // The same cancel rule as the file pickers, with the folder picker's own text.
  if (!answer->has_value() || (*answer)->empty()) return fail("папка не выбрана");
  const std::filesystem::path& chosen = **answer;
  // Only an absolute local folder that exists at this moment is stored; a share name or a regular
  // file fails.
  if (!is_existing_local_folder(chosen)) return fail("нужна существующая локальная папка");
  // The path is made valid UTF-8 before saving, so the stored setting and the reply carry the same
  // text.
  std::string text = repair_utf8(chosen.native());
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  if (auto saved = update_setting(*folder, kClientsFolderSetting, text); !saved) {
    return fail(saved.error());
  }
  return Json(text);
}

}  // namespace vellumark
