#include "desktop/gio_opener.h"

#include <gio/gio.h>

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How long the file manager may take to answer, starting up included.
constexpr int kFileManagerTimeoutMs = 10'000;

Result<void> nothing_opened() { return fail(std::string(kNothingOpenedMessage)); }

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

// Starts `app` with the one URI `uri`. False when it cannot be started.
bool launch(GAppInfo* app, const char* uri) {
  GList uris = {const_cast<char*>(uri), nullptr, nullptr};
  g_autoptr(GError) error = nullptr;
  return g_app_info_launch_uris(app, &uris, nullptr, &error);
}

// Starts the default handler of `content_type` with `uri`. False when there is none or it cannot
// be started.
bool launch_default_for_type(const char* content_type, const char* uri) {
  g_autoptr(GAppInfo) app = g_app_info_get_default_for_type(content_type, FALSE);
  return app != nullptr && launch(app, uri);
}

}  // namespace

Result<void> GioOpener::reveal(const fs::path& path, RevealKind kind) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return nothing_opened();
  const bool folder = kind == RevealKind::folder;
  if (ask_file_manager(folder ? "ShowFolders" : "ShowItems", uri)) return {};
  // Without a file manager the folder is opened (the one holding an item); the item itself is
  // never handed to anything.
  const fs::path shown = folder ? path : path.parent_path();
  g_autofree char* folder_uri = g_filename_to_uri(shown.c_str(), nullptr, nullptr);
  if (folder_uri == nullptr || !launch_default_for_type("inode/directory", folder_uri)) {
    return nothing_opened();
  }
  return {};
}

Result<void> GioOpener::open_url(const std::string& url) {
  g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
  if (scheme == nullptr) return nothing_opened();
  g_autofree char* lower = g_ascii_strdown(scheme, -1);
  g_autoptr(GAppInfo) app = g_app_info_get_default_for_uri_scheme(lower);
  if (app == nullptr || !launch(app, url.c_str())) return nothing_opened();
  return {};
}

Result<void> GioOpener::open_file(const fs::path& path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return nothing_opened();
  // The type comes from the name alone: what the bytes say (a script, a program) never decides
  // which program opens the file.
  g_autofree char* name = g_path_get_basename(path.c_str());
  g_autofree char* content_type = g_content_type_guess(name, nullptr, 0, nullptr);
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (content_type == nullptr || uri == nullptr || !launch_default_for_type(content_type, uri)) {
    return nothing_opened();
  }
  return {};
}

}  // namespace vellumark
