#include "storage/settings.h"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/file_rename.h"
#include "json/json.h"
#include "storage/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// What was found at the settings file's name.
enum class FileState { missing, usable, unusable };

struct ReadSettings {
  FileState state = FileState::missing;
  SettingsMap settings;
};

fs::path settings_path(const fs::path& folder) { return folder / "settings.json"; }

std::optional<SettingsMap> parse_settings(const std::string& text) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // nlohmann::json keeps the last of repeated keys; invalid UTF-8 fails the parse.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  SettingsMap settings;
  for (const auto& [key, member] : value.items()) {
    if (!member.is_string()) return std::nullopt;
    settings.emplace(key, member.get<std::string>());
  }
  return settings;
}

ReadSettings read_settings(const fs::path& folder) {
  fs::path path = settings_path(folder);
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return {};
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    // An empty file reads nothing and sets failbit; it is malformed all the same.
    return {FileState::unusable, {}};
  }
  auto settings = parse_settings(text.str());
  if (!settings) return {FileState::unusable, {}};
  return {FileState::usable, std::move(*settings)};
}

// The one lock around every read-modify-write of the settings file in this process.
std::mutex& settings_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

SettingsMap load_settings(const fs::path& folder) { return read_settings(folder).settings; }

std::string settings_text(const SettingsMap& settings) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : settings) object[key] = value;
  return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> save_settings(const fs::path& folder, const SettingsMap& settings) {
  return write_file_atomically(folder / "settings.json.tmp", settings_path(folder),
                               settings_text(settings));
}

Result<void> update_setting(const fs::path& folder, std::string_view key, std::string_view value) {
  std::lock_guard hold(settings_lock());
  ReadSettings current = read_settings(folder);
  if (current.state == FileState::unusable) {
    // Kept for the user to recover by hand; the new file holds only what could be read (none).
    if (auto kept = rename_file(settings_path(folder), folder / "settings.json.bad"); !kept) {
      return kept;
    }
  }
  current.settings.insert_or_assign(std::string(key), std::string(value));
  return save_settings(folder, current.settings);
}

}  // namespace vellumark
