#include "desktop/gio_opener.h"

#include <fmt/format.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "base/log_names.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How long the file manager may take to answer, starting up included.
constexpr int kFileManagerTimeoutMs = 10'000;

// What an opening was for, as its failures name it.
constexpr std::string_view kFolder = "папку";
constexpr std::string_view kLink = "ссылку";
constexpr std::string_view kFile = "файл";

Result<void> nothing_opened(std::string_view what, std::string_view cause) {
  return fail(fmt::format("{}{}: {}", kNothingOpenedPrefix, what, cause));
}

// The same with a cause that ends in the path of what was to be opened, which the trail marks.
Result<void> nothing_opened(std::string_view what, std::string_view cause, const fs::path& path) {
  return fail(naming(fmt::format("{}{}: {}", kNothingOpenedPrefix, what, cause), path));
}

// Asks the file manager on the session bus to show `uri` with `method` (ShowFolders or
// ShowItems). False when there is no bus, no file manager on it or it answers with an error.
bool ask_file_manager(const char* method, const char* uri) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return false;
  const char* const uris[] = {uri, nullptr};
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", method, g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &error);
  return reply != nullptr;
}

// Runs in the started handler, between fork and exec: its file-creation mask is `mask`.
void give_mask(gpointer mask) { ::umask(*static_cast<const mode_t*>(mask)); }

// Starts `app` with the one URI `uri`, which the log names as `logged` (a marked path, a link by
// its scheme), its file-creation mask `mask`; fails with the cause when it cannot be started.
Result<void> launch(GAppInfo* app, const char* uri, std::string_view what, std::string_view logged,
                    mode_t mask) {
  GList uris = {const_cast<char*>(uri), nullptr, nullptr};
  g_autoptr(GError) error = nullptr;
  // Every handler the desktop's defaults name is a desktop entry; another kind keeps this
  // process's mask.
  const bool launched = G_IS_DESKTOP_APP_INFO(app)
                            ? g_desktop_app_info_launch_uris_as_manager(
                                  G_DESKTOP_APP_INFO(app), &uris, nullptr, G_SPAWN_SEARCH_PATH,
                                  give_mask, &mask, nullptr, nullptr, &error)
                            : g_app_info_launch_uris(app, &uris, nullptr, &error);
  if (launched) return {};
  // The desktop's words name no cause a broker could act on; they go to the log.
  Result<void> refused = nothing_opened(
      what, fmt::format("программа «{}» не запустилась — переустановите её или выберите в "
                        "настройках системы другую",
                        g_app_info_get_name(app)));
  return fail(Failure(std::move(refused.error().text),
                      fmt::format("start {} with {}: {}", g_app_info_get_name(app), logged,
                                  error ? error->message : "no reason")));
}

// The program a broker installs for files of `content_type`, for the message that says none is
// there; the file's extension names the type when nothing better is known.
std::string missing_file_program(const char* content_type, const fs::path& path) {
  const std::string type = content_type;
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  if (type == "application/pdf") {
    return "нет программы для файлов PDF — установите программу просмотра PDF (например, evince)";
  }
  if (type.starts_with("image/")) {
    return fmt::format(
        "нет программы для изображений {} — установите программу просмотра изображений "
        "(например, eog)",
        extension);
  }
  if (type.find("word") != std::string::npos || type.find("excel") != std::string::npos ||
      type.find("spreadsheet") != std::string::npos ||
      type.find("opendocument") != std::string::npos) {
    return fmt::format("нет программы для документов {} — установите LibreOffice", extension);
  }
  return fmt::format(
      "нет программы для файлов .{} — установите программу для них или назначьте её в свойствах "
      "файла",
      extension);
}

// The program a broker installs for links of `scheme` (lower case).
std::string missing_link_program(std::string_view scheme) {
  if (scheme == "https" || scheme == "http") {
    return "нет браузера — установите браузер (например, firefox-esr) или выберите браузер по "
           "умолчанию";
  }
  if (scheme == "mailto") {
    return "нет почтовой программы — установите её (например, thunderbird)";
  }
  return fmt::format("нет программы для ссылок {}:", scheme);
}

}  // namespace

Result<void> GioOpener::reveal(const fs::path& path, RevealKind kind) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return nothing_opened(kFolder, "путь не передать: ", path);
  const bool folder = kind == RevealKind::folder;
  if (ask_file_manager(folder ? "ShowFolders" : "ShowItems", uri)) return {};
  // Without a file manager the folder is opened (the one holding an item); the item itself is
  // never handed to anything.
  const fs::path shown = folder ? path : path.parent_path();
  g_autofree char* folder_uri = g_filename_to_uri(shown.c_str(), nullptr, nullptr);
  if (folder_uri == nullptr) {
    return nothing_opened(kFolder, "путь не передать: ", shown);
  }
  g_autoptr(GAppInfo) app = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (app == nullptr) {
    return nothing_opened(kFolder,
                          "нет программы для папок — установите файловый менеджер (например, "
                          "nautilus или thunar)");
  }
  return launch(app, folder_uri, kFolder, private_name(shown), programs_mask_);
}

Result<void> GioOpener::open_url(const std::string& url) {
  g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
  if (scheme == nullptr) return nothing_opened(kLink, "у ссылки нет схемы");
  g_autofree char* lower = g_ascii_strdown(scheme, -1);
  g_autoptr(GAppInfo) app = g_app_info_get_default_for_uri_scheme(lower);
  if (app == nullptr) return nothing_opened(kLink, missing_link_program(lower));
  return launch(app, url.c_str(), kLink, fmt::format("a {} link {}", lower, private_name(url)),
                programs_mask_);
}

Result<void> GioOpener::open_file(const fs::path& path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
    return nothing_opened(kFile, "файла нет: ", path);
  }
  // The type comes from the name alone: what the bytes say (a script, a program) never decides
  // which program opens the file.
  g_autofree char* name = g_path_get_basename(path.c_str());
  g_autofree char* content_type = g_content_type_guess(name, nullptr, 0, nullptr);
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return nothing_opened(kFile, "путь не передать: ", path);
  g_autoptr(GAppInfo) app =
      content_type ? g_app_info_get_default_for_type(content_type, FALSE) : nullptr;
  if (app == nullptr) {
    return nothing_opened(kFile, missing_file_program(content_type ? content_type : "", path));
  }
  return launch(app, uri, kFile, private_name(path), programs_mask_);
}

}  // namespace vellumark
