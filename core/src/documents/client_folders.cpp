#include "documents/client_folders.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "documents/document_types.h"
#include "files/file_ops.h"
#include "files/folder_entries.h"
#include "paths/file_names.h"
#include "paths/path_rules.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr int kLastNumber = 99;  // the highest number a taken name is tried with

// A listed file together with the key it is sorted by.
struct ScannedFile {
  ListedFile file;
  std::string sort_key;  // the display name lowered by the Unicode rules, as UTF-8
};

}  // namespace

Result<fs::path> stored_clients_folder(const fs::path& app_data_dir) {
  const SettingsMap settings = load_settings(app_data_dir);
  auto stored = settings.find(std::string(setting_key::clients_folder));
  if (stored == settings.end()) return resolve_clients_folder(std::nullopt);
  return resolve_clients_folder(stored->second);
}

Result<fs::path> resolve_clients_folder(const std::optional<std::string>& stored) {
  if (!stored || trim_unicode_space(*stored).empty()) {
    return fail("папка клиентов не выбрана в Настройках");
  }
  if (Result<void> syntax = check_path_syntax(*stored); !syntax) return fail(syntax.error());
  std::error_code ec;
  if (!fs::is_directory(*stored, ec)) {
    return fail(Failure("папка клиентов недоступна",
                        "look at the clients folder " + private_name(*stored) + ": " +
                            (ec ? os_error_text(ec) : std::string("not a folder"))));
  }
  fs::path canonical = fs::canonical(*stored, ec);
  if (ec) return fail(os_failure(ec, "resolve " + private_name(*stored)));
  return canonical;
}

std::string client_folder_name(std::string_view base_name) {
  std::string cleaned = sanitize_folder_name(base_name);
  std::string_view name = trim_unicode_space(cleaned);
  // Full stops and white space are taken off the end in any mix, until neither is left: a folder
  // name that still ends in a full stop or a space ("Иванов И. ." with one of them taken off)
  // loses it silently on Windows and would name another folder. One pass finds where the last
  // other character ends.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = next_char(name, pos);
    if (c != U'.' && !is_unicode_space(c)) end = pos;
  }
  name = name.substr(0, end);
  // A leading full stop would hide the folder, and the scans in it, from the broker's file
  // manager; it becomes "_" like the other characters a folder name must not carry.
  std::string safe(name);
  for (char& c : safe) {
    if (c != '.') break;
    c = '_';
  }
  return safe;
}

Result<std::string> make_client_folder(const std::string& root, std::string_view base_name) {
  std::string name = client_folder_name(base_name);
  if (name.empty()) return fail("пустое имя папки клиента");
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    return fail(fmt::format("папка клиентов не найдена: {} — выберите её в Настройках", root));
  }
  // A plain mkdir both tests and takes the name in one step: an existing entry of any kind
  // (folder, file, link, even a dangling one) makes it fail with EEXIST, and the next number is
  // tried. Testing first and creating after would let two callers end up in one folder.
  for (int number = 1; number <= kLastNumber; ++number) {
    std::string folder = number == 1 ? name : fmt::format("{} ({})", name, number);
    fs::path candidate = fs::path(root) / folder;
    // Private: the folder will hold passport scans.
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate.string();
    if (errno != EEXIST) return fail(os_failure(errno, "create folder " + private_name(candidate)));
  }
  return fail("слишком много одноимённых папок клиента");
}

Result<std::vector<ListedFile>> scan_client_folder(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(naming("папка клиента не найдена: ", dir));
  Result<std::unique_ptr<FolderEntries>> entries = open_folder_entries(dir);
  if (!entries) return fail(entries.error());
  return scan_client_folder(dir, **entries);
}

Result<std::vector<ListedFile>> scan_client_folder(const std::string& dir, FolderEntries& entries) {
  std::vector<ScannedFile> kept;
  for (const std::string& raw_name : readable_names(entries)) {
    if (!is_importable_file_name(raw_name)) continue;
    fs::path path = fs::path(dir) / raw_name;
    std::error_code kind_ec;
    if (!fs::is_regular_file(path, kind_ec)) continue;  // links followed; unreadable: skipped

    ScannedFile scanned;
    scanned.file.name = repair_utf8(raw_name);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(scanned.file.name);
    unicode.toLower(icu::Locale::getRoot());
    unicode.toUTF8String(scanned.sort_key);
    scanned.file.path = std::move(path);
    kept.push_back(std::move(scanned));
  }

  // std::string compares as unsigned bytes, so this is the byte order of the lowered UTF-8 names
  // with a prefix first.
  std::stable_sort(kept.begin(), kept.end(), [](const ScannedFile& a, const ScannedFile& b) {
    return a.sort_key < b.sort_key;
  });
  std::vector<ListedFile> files;
  files.reserve(kept.size());
  for (ScannedFile& scanned : kept) files.push_back(std::move(scanned.file));
  return files;
}

}  // namespace vellumark
