#include "commands/export_folder_commands.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/folder_grants.h"
#include "base/log_names.h"
#include "base/os_error.h"
#include "documents/client_folders.h"
#include "files/file_ops.h"
#include "files/folder_descriptor.h"
#include "json/json.h"
#include "paths/file_names.h"
#include "paths/path_rules.h"
#include "storage/remembered_folder.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How deep below the chosen folder the export may reach.
constexpr std::size_t kMaxDepth = 16;

// The chosen folder named by the argument `folderId`, when it is granted in this run.
Result<fs::path> granted_folder(const AppContext& app, const CommandArgs& args) {
  Result<std::string> id = args.text("folderId");
  if (!id) return fail(id.error());
  if (app.folder_grants == nullptr) return fail("запись в папку недоступна");
  std::optional<fs::path> folder = app.folder_grants->granted(*id);
  if (!folder) return fail("нет доступа к папке — подтвердите доступ или привяжите папку заново");
  return *folder;
}

// A folder's name as the export writes it: made safe as a client folder's name is, so that a
// surname typed with a slash or a leading full stop still gives one visible folder.
Result<std::string> folder_entry_name(std::string_view name) {
  std::string safe = client_folder_name(name);
  if (safe.empty()) return fail("пустое имя папки");
  if (Result<void> checked = check_file_name(safe); !checked) return fail(checked.error());
  return safe;
}

// A file's name, which must be safe as it is: the page names its files itself. A hidden name
// would not show in the broker's file manager.
Result<std::string> file_entry_name(std::string_view name) {
  if (Result<void> checked = check_file_name(name); !checked) return fail(checked.error());
  if (name.starts_with('.')) return fail("имя: скрытый файл");
  return std::string(name);
}

// An entry below the chosen folder: the folder that holds it, opened level by level from the
// chosen folder's descriptor without following a link, and its own name. Whatever another
// process does to the paths meanwhile, what is done at the entry stays inside the chosen folder.
struct Entry {
  FileDescriptor parent;
  std::string name;
  fs::path path;  // the chosen folder's path with the names below it: how the log names it
};

// What the broker is told when a folder on the way, `name` at `path`, cannot be opened.
Failure folder_failure(int error, const std::string& name, const fs::path& path) {
  Failure failure = os_failure(error, "open folder " + private_name(path));
  switch (error) {
    case ENOENT:
      return std::move(failure).retold(fmt::format("папка не найдена: {}", name));
    case ELOOP:
      return std::move(failure).retold(fmt::format("на месте папки ссылка: {}", name));
    case ENOTDIR:
      return std::move(failure).retold(fmt::format("на месте папки файл: {}", name));
    default:
      return failure;
  }
}

// Reads `path` and opens the folder that holds its last name inside the chosen folder; every
// name but the last is a folder's, and so is the last when `directory`. The names are checked
// before anything is opened.
Result<Entry> find_entry(const AppContext& app, const CommandArgs& args, bool directory) {
  Result<fs::path> root = granted_folder(app, args);
  if (!root) return fail(root.error());
  Result<std::vector<std::string>> names = args.text_list("path");
  if (!names) return fail(names.error());
  if (names->empty() || names->size() > kMaxDepth) {
    return fail(fmt::format("путь в папке: от 1 до {} имён", kMaxDepth));
  }
  std::vector<std::string> folders;
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    Result<std::string> name = folder_entry_name((*names)[i]);
    if (!name) return fail(name.error());
    folders.push_back(*name);
  }
  Result<std::string> last =
      directory ? folder_entry_name(names->back()) : file_entry_name(names->back());
  if (!last) return fail(last.error());
  tl::expected<FileDescriptor, int> parent = open_folder(*root, LinkRule::refuse);
  if (!parent) return fail(folder_failure(parent.error(), root->filename().string(), *root));
  fs::path path = *root;
  for (const std::string& name : folders) {
    path /= name;
    parent = open_folder_at(parent->get(), name, MissingFolder::fail);
    if (!parent) return fail(folder_failure(parent.error(), name, path));
  }
  return Entry{std::move(*parent), *last, path / *last};
}

// Checks that a file may be written at `entry`: nothing is there, or a file (or a link, which
// the write replaces without following it). Gives whether something is there.
Result<bool> file_place(const Entry& entry) {
  tl::expected<std::optional<mode_t>, int> type = entry_type_at(entry.parent.get(), entry.name);
  if (!type) return fail(os_failure(type.error(), "look at " + private_name(entry.path)));
  if (*type && **type == S_IFDIR) return fail(naming("на месте файла папка: ", entry.name));
  return type->has_value();
}

Json named(const std::string& name) {
  Json reply = Json::object();
  reply["name"] = name;
  return reply;
}

}  // namespace

Result<Reply> export_folder_access_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> id = args.text("folderId");
  if (!id) return fail(id.error());
  Result<bool> request = args.flag("request");
  if (!request) return fail(request.error());
  if (app.folder_grants == nullptr) return fail("запись в папку недоступна");
  if (app.folder_grants->granted(*id)) return Json("granted");
  Result<fs::path> data = app_data_folder(app);
  std::optional<RememberedFolder> remembered =
      data ? load_remembered_folder(*data) : std::optional<RememberedFolder>();
  if (!remembered || remembered->id != *id) return Json("denied");
  if (!*request) return Json("prompt");
  if (!is_existing_local_folder(remembered->path)) return Json("denied");
  app.folder_grants->grant_as(remembered->id, remembered->path);
  return Json("granted");
}

Result<Reply> export_folder_entry_command(AppContext& app, const CommandArgs& args) {
  Result<bool> directory = args.flag("directory");
  if (!directory) return fail(directory.error());
  Result<bool> create = args.flag("create");
  if (!create) return fail(create.error());
  Result<Entry> entry = find_entry(app, args, *directory);
  if (!entry) return fail(entry.error());
  if (!*directory) {
    Result<bool> exists = file_place(*entry);
    if (!exists) return fail(exists.error());
    if (!*exists && !*create) return fail(naming("файл не найден: ", entry->name));
    return named(entry->name);
  }
  tl::expected<FileDescriptor, int> folder = open_folder_at(
      entry->parent.get(), entry->name, *create ? MissingFolder::create : MissingFolder::fail);
  if (!folder) return fail(folder_failure(folder.error(), entry->name, entry->path));
  return named(entry->name);
}

Result<Reply> write_export_file_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> content = args.text("content");
  if (!content) return fail(content.error());
  Result<Entry> entry = find_entry(app, args, /*directory=*/false);
  if (!entry) return fail(entry.error());
  if (Result<bool> place = file_place(*entry); !place) return fail(place.error());
  // The temporary name is hidden and ends the same way whatever the file is, so a write killed
  // half way leaves nothing that looks like a document.
  const std::string temporary = fmt::format(".{}.part", entry->name);
  if (Result<void> written =
          write_file_atomically_at(entry->parent.get(), temporary, entry->name, *content);
      !written) {
    return fail(written.error().within("write " + private_name(entry->path)));
  }
  return Json(nullptr);
}

}  // namespace vellumark
