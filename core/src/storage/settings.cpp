#include "storage/settings.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "files/regular_file.h"
#include "json/json.h"
#include "json/text_object.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// What was found at the settings file's name.
enum class FileState {
  missing,     // nothing there: no settings yet
  usable,      // read and understood
  malformed,   // read whole, but its content is no settings file
  unreadable,  // there, but could not be opened or read: a fault of the system, not the file
};

struct ReadSettings {
  FileState state = FileState::missing;
  SettingsMap settings;
  std::optional<Failure> error;  // why, when unreadable
};

fs::path settings_path(const fs::path& folder) { return folder / "settings.json"; }
fs::path temporary_path(const fs::path& folder) { return folder / "settings.json.tmp"; }

ReadSettings unreadable(int error_number, const fs::path& path) {
  return {FileState::unreadable, {}, os_failure(error_number, "read " + private_name(path))};
}

ReadSettings read_settings(const fs::path& folder) {
  // Not blocking and not following a link: something other than a file at that name (a FIFO, a
  // device) is refused at once instead of holding the worker, and is no settings file.
  tl::expected<std::string, int> text = read_capped_file(settings_path(folder), kMaxSettingsBytes);
  if (!text) {
    if (text.error() == ENOENT) return {};
    // Far longer than any settings file the program writes: read as malformed, kept aside.
    if (text.error() == EFBIG) return {FileState::malformed, {}, {}};
    return unreadable(text.error(), settings_path(folder));
  }
  auto settings = read_settings_text(*text);
  if (!settings) return {FileState::malformed, {}, {}};
  return {FileState::usable, std::move(*settings), {}};
}

// Moves a malformed settings file aside under the first free name of "settings.json.bad",
// "settings.json.2.bad", "settings.json.3.bad", ...: an earlier copy is never replaced, since it
// may be the one that still holds the user's settings.
Result<void> keep_aside(const fs::path& folder) {
  auto kept = rename_to_free_name(settings_path(folder), [&](unsigned number) {
    return folder / (number == 1 ? std::string("settings.json.bad")
                                 : "settings.json." + std::to_string(number) + ".bad");
  });
  if (!kept) return fail(kept.error());
  return {};
}

// The one lock around every read-modify-write of the settings file in this process.
std::mutex& settings_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::optional<SettingsMap> read_settings_text(std::string_view text) {
  return read_text_object(text);
}

SettingsMap load_settings(const fs::path& folder) { return read_settings(folder).settings; }

std::string setting_or_default(const std::optional<std::string>& setting,
                               std::string_view default_value) {
  if (setting && !trim_unicode_space(*setting).empty()) return *setting;
  return std::string(default_value);
}

std::string settings_text(const SettingsMap& settings) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : settings) object[key] = value;
  return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> save_settings(const fs::path& folder, const SettingsMap& settings) {
  return within_step("save the settings in " + private_name(folder), [&] {
    return write_file_atomically(temporary_path(folder), settings_path(folder),
                                 settings_text(settings));
  });
}

void remove_stale_settings_temporary(const fs::path& folder) {
  std::lock_guard hold(settings_lock());
  ::unlink(temporary_path(folder).c_str());
}

Result<void> update_setting(const fs::path& folder, std::string_view key, std::string_view value) {
  std::lock_guard hold(settings_lock());
  ReadSettings current = read_settings(folder);
  // A file that could not be read may hold good settings; writing now would lose them.
  if (current.state == FileState::unreadable) return fail(*current.error);
  // A file the reader would refuse is no settings file: every setting would be gone at the next
  // read. Refused before anything is moved or written.
  if (key.size() + value.size() > kMaxSettingsBytes)
    return fail(std::string(kSettingsTooLargeMessage));
  SettingsMap changed = std::move(current.settings);
  changed.insert_or_assign(std::string(key), std::string(value));
  if (settings_text(changed).size() > kMaxSettingsBytes) {
    return fail(std::string(kSettingsTooLargeMessage));
  }
  if (current.state == FileState::malformed) {
    // Kept for the user to recover by hand; the new file holds only what could be read (none).
    if (auto kept = keep_aside(folder); !kept) {
      return fail(kept.error().within("keep a malformed settings.json aside"));
    }
  }
  return save_settings(folder, changed);
}

}  // namespace vellumark
