/*
 * Implements the text checks on a page's path and its confinement on disk. The text functions read
 * raw bytes and accept both separators. confine_to_root alone touches the file system: it resolves
 * both paths with std::filesystem::canonical, requires the root's components to be a prefix of the
 * path's, then walks each remaining entry with symlink_status. System failures are wrapped with a
 * prefix and the name private_name gives for the path.
 */
#include "paths/path_rules.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <system_error>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The prefix of a path that cannot be resolved or looked at, before the cause.
constexpr std::string_view kPathUnavailable = "путь недоступен: ";

bool has_verbatim_prefix(std::string_view text) {
  return text.starts_with("\\\\?\\") || text.starts_with("//?/");
}

}  // namespace

Result<std::string> strip_verbatim_prefix(std::string_view text) {
  const std::string_view trimmed = trim_unicode_space(text);
  if (!has_verbatim_prefix(trimmed)) return std::string(trimmed);
  // The four-byte prefix is dropped. "\\?\C:\data" becomes "C:\data"; "\\?\UNC\srv\share" fails
  // because its second byte after the prefix is "N", not ":".
  const std::string_view rest = trimmed.substr(4);
  if (rest.size() >= 3 && is_ascii_letter(rest[0]) && rest[1] == ':' &&
      is_path_separator(rest[2])) {
    return std::string(rest);
  }
  return fail("путь: неподдерживаемый формат Windows");
}

Result<void> check_path_syntax(std::string_view text) {
  // Only this test trims; every later rule reads the text as given.
  if (trim_unicode_space(text).empty()) return fail("путь пуст");
  if (has_control_char(text)) return fail("путь: управляющие символы");
  // This also refuses a "\\?\" prefix that strip_verbatim_prefix did not remove first.
  if (text.starts_with("\\\\") || text.starts_with("//")) {
    return fail("путь: UNC-сетевой путь запрещён");
  }
  // A drive designator is the path's prefix; its colon belongs to no name.
  std::string_view rest = text;
  if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !is_path_separator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    if (component == "..") return fail("путь: «..» запрещён");
    if (component.find(':') != std::string_view::npos) {
      return fail("путь: двоеточие (ADS) запрещено");
    }
    // Skips the component and its separator; the last component has no separator and empties the
    // rest. "a//b" yields an empty component, which passes; "a/../b" fails, while "..." passes.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  return {};
}

Result<fs::path> confine_to_root(const fs::path& root, const fs::path& path) {
  if (!path.is_absolute()) return fail("путь должен быть абсолютным");
  std::error_code error;
  // canonical needs the path to exist, so a root that is missing fails here.
  const fs::path canonical_root = fs::canonical(root, error);
  if (error) {
    return fail(
        os_failure(error, "resolve " + private_name(root)).prefixed("корневая папка недоступна: "));
  }
  const fs::path canonical_path = fs::canonical(path, error);
  if (error)
    return fail(os_failure(error, "resolve " + private_name(path)).prefixed(kPathUnavailable));

  // Comparing whole components means the root "/data/cl" does not take in "/data/client", which a
  // byte prefix would.
  auto below = canonical_path.begin();
  for (const fs::path& part : canonical_root) {
    if (below == canonical_path.end() || *below != part) return fail("путь вне разрешённой папки");
    ++below;
  }
  // The entries below the root are read without following links: one that was swapped for a
  // link since the resolution must not let the command out.
  fs::path running = canonical_root;
  for (; below != canonical_path.end(); ++below) {
    running /= *below;
    const fs::file_status status = fs::symlink_status(running, error);
    if (error) {
      return fail(os_failure(error, "look at " + private_name(running)).prefixed(kPathUnavailable));
    }
    // The path was already resolved, so a link met here is an entry that changed after the
    // resolution.
    if (fs::is_symlink(status)) return fail("путь содержит симлинк/junction — запрещено");
  }
  return canonical_path;
}

bool is_existing_local_folder(const fs::path& path) {
  const std::string& text = path.native();
  // Network-style starts are refused before stat is ever called. stat follows links, so a link to
  // a folder counts as a folder.
  if (!path.is_absolute() || text.starts_with("//") || text.starts_with("\\\\")) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace vellumark
