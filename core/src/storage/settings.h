#pragma once
// The settings file `settings.json` in the application-data folder: one JSON object of text
// values, read whole on every use and replaced whole on every change.
//
// THREAD SAFETY: every change goes through update_setting(), which holds one process-wide lock
// from the read to the rename, so a folder choice on the task pool and a set_setting on the
// command worker never lose each other's key.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The largest settings file the program reads, and so the largest it writes. Six short keys fit
// in a few hundred bytes; a file beyond this is nothing the program wrote.
inline constexpr std::uint64_t kMaxSettingsBytes = 1024 * 1024;

// The refusal of a change that would make the settings file larger than kMaxSettingsBytes.
inline constexpr std::string_view kSettingsTooLargeMessage =
    "значение не сохранено: файл настроек не может быть больше 1 МиБ";

// Key text to value text, in byte order of the keys.
using SettingsMap = std::map<std::string, std::string>;

// The settings that a settings file's content `text` holds: one JSON object whose every value is a
// string (a repeated key keeps its last value), read by the core's cursor as json/text_object.h
// says; nullopt when the text is no settings file (not UTF-8, a byte-order mark, not one object, a
// value that is not a string, text after the object).
std::optional<SettingsMap> read_settings_text(std::string_view text);

// The settings in `folder`. A missing, unreadable or malformed file (not UTF-8, a byte-order
// mark, not one object, a value that is not a string, text after the object, longer than
// kMaxSettingsBytes) reads as empty. The file is opened without blocking and without following a
// link.
SettingsMap load_settings(const std::filesystem::path& folder);

// The file text of `settings`: two-space indentation, one member per line, "{}" when empty.
std::string settings_text(const SettingsMap& settings);

// A setting that names something the program also knows by default (an address): `setting`
// unchanged when it holds a character that is not Unicode white space, otherwise
// `default_value`.
std::string setting_or_default(const std::optional<std::string>& setting,
                               std::string_view default_value);

// Writes `settings` to "settings.json.tmp" (mode 0600, flushed) and renames it over
// "settings.json". The folder is not created. Failure: the operating system's error text.
Result<void> save_settings(const std::filesystem::path& folder, const SettingsMap& settings);

// Under the settings lock, removes "settings.json.tmp", which only a write killed before its
// rename leaves (the next write would make it afresh). Never fails: what cannot be removed stays.
void remove_stale_settings_temporary(const std::filesystem::path& folder);

// Under the settings lock: loads the settings, sets `key` to `value` and saves them. A change
// that would make the file longer than kMaxSettingsBytes is refused with kSettingsTooLargeMessage
// and changes nothing. A file whose content is no settings file is first kept aside under a name of
// its own ("settings.json.bad", then "settings.json.2.bad", ...). A file that cannot be opened or
// read (a passing fault of the system; a folder, FIFO, device or link at that name) refuses the
// change with the system's text and stays as it is.
Result<void> update_setting(const std::filesystem::path& folder, std::string_view key,
                            std::string_view value);

}  // namespace vellumark
