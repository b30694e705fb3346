#include "system/opening.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How many characters of a refused link or path its message quotes.
constexpr std::size_t kQuotedChars = 60;

constexpr std::array<std::string_view, 10> kDocumentExtensions = {
    "pdf", "doc", "docx", "xls", "xlsx", "png", "jpg", "jpeg", "tif", "tiff"};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` equals the lower-case ASCII `lower` with ASCII letters compared in any case.
bool equals_ascii_nocase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() &&
         equals_ascii_nocase(text.substr(0, lower_prefix.size()), lower_prefix);
}

bool has_control_char(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_control_char(next_char(text, pos))) return true;
  }
  return false;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    if (path.substr(start, i - start) == "..") return true;
    start = i + 1;
  }
  return false;
}

// The text after the last "." of the path's last component; none when that component has no "."
// or only a leading one (a hidden file's name).
std::optional<std::string_view> extension_of(std::string_view path) {
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) name_start = i + 1;
  }
  const std::string_view name = path.substr(name_start);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_document_extension(std::string_view extension) {
  if (!is_valid_utf8(extension)) return false;
  for (std::string_view allowed : kDocumentExtensions) {
    if (equals_ascii_nocase(extension, allowed)) return true;
  }
  return false;
}

// Whether the trimmed link has one of the allowed forms.
bool is_allowed_link(std::string_view link) {
  if (link.empty() || has_control_char(link)) return false;
  if (link.size() > 8 && starts_with_ascii_nocase(link, "https://")) {
    const std::string_view rest = link.substr(8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part could dress one host up as another ("https://bank.ru@evil.example").
    return !authority.empty() && authority.find_first_of("@\\") == std::string_view::npos;
  }
  const bool known_scheme = (link.size() > 7 && starts_with_ascii_nocase(link, "mailto:")) ||
                            (link.size() > 4 && (starts_with_ascii_nocase(link, "sms:") ||
                                                 starts_with_ascii_nocase(link, "tel:")));
  return known_scheme && link.find_first_of(" \"'<>\\") == std::string_view::npos;
}

bool is_allowed_document_path(std::string_view path) {
  if (path.empty() || has_control_char(path)) return false;
  // Network and device paths ("//host/share", "\\server") are not local documents.
  if (path.starts_with("//") || path.starts_with("\\\\")) return false;
  if (!path.starts_with('/')) return false;
  if (has_parent_component(path)) return false;
  const std::optional<std::string_view> extension = extension_of(path);
  return extension && is_document_extension(*extension);
}

}  // namespace

Result<void> reveal_in_explorer(Opener& opener, const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return fail(fmt::format("путь не найден: {}", path.string()));
  return opener.reveal(path, fs::is_directory(status) ? RevealKind::folder : RevealKind::item);
}

Result<void> open_allowed_url(Opener& opener, std::string_view url) {
  const std::string_view trimmed = trim_unicode_space(url);
  if (!is_allowed_link(trimmed)) {
    return fail(fmt::format("ссылка отклонена (разрешены https, mailto, sms, tel): {}",
                            truncate_chars(url, kQuotedChars)));
  }
  // The text that passed the checks is the text that is opened: blanks around a link are not
  // part of it, and no handler should have to guess.
  return opener.open_url(std::string(trimmed));
}

Result<void> open_local_file(Opener& opener, std::string_view path) {
  if (!is_allowed_document_path(path)) {
    return fail(fmt::format("файл отклонён (нужен абсолютный путь с разрешённым расширением): {}",
                            truncate_chars(path, kQuotedChars)));
  }
  return opener.open_file(fs::path(std::string(path)));
}

}  // namespace vellumark
