#include "lib/picker_commands.h"

#include <fmt/format.h>

#include "json/records_json.h"
#include "lib/app_context.h"
#include "lib/file_tokens.h"
#include "paths/text.h"

namespace vellumark {

namespace {

constexpr const char* kNoFile = "файл не выбран";

// The file's name for display: the path's last component when it is valid UTF-8, else "документ".
std::string display_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !is_valid_utf8(name)) return "документ";
  return name;
}

}  // namespace

const FileFilter& document_filter() {
  static const FileFilter filter{"Документы", {"pdf", "jpg", "jpeg", "png", "tif", "tiff"}};
  return filter;
}

const FileFilter& database_filter() {
  static const FileFilter filter{"База данных Веллумарк", {"db"}};
  return filter;
}

std::string suggested_backup_name(std::int64_t unix_seconds) {
  return fmt::format("vellumark-{}.db", unix_seconds < 0 ? 0 : unix_seconds);
}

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

PickerService* pickers_or_fail(AppContext& app, const Completion& done) {
  if (app.pickers == nullptr) {
    done.finish([]() -> Result<Reply> { return fail("окно выбора файлов недоступно"); });
  }
  return app.pickers;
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
  const std::string suggested = suggested_backup_name(app.clock->now_unix_seconds());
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

}  // namespace vellumark
