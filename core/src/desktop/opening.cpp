#include "desktop/opening.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <system_error>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/web_address.h"
#include "documents/document_types.h"
#include "paths/path_rules.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// How many characters of a refused link or path its message quotes.
constexpr std::size_t kQuotedLinkOrPathChars = 60;

constexpr std::array<std::string_view, 10> kDocumentExtensions = {
    "pdf", "doc", "docx", "xls", "xlsx", "png", "jpg", "jpeg", "tif", "tiff"};

// The fields a mail link may fill. Mail programs take others too ("attach" and its kin add a
// file of this computer to the letter), so a link of the page may carry only these.
constexpr std::array<std::string_view, 4> kMailFields = {"subject", "body", "cc", "bcc"};

bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_path_separator(path[i])) continue;
    if (path.substr(start, i - start) == "..") return true;
    start = i + 1;
  }
  return false;
}

// The extension of the path's last component (file_extension: none for a name without a "." or
// with only a leading one, a hidden file's name, or one that is not valid UTF-8).
std::optional<std::string_view> extension_of(std::string_view path) {
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_path_separator(path[i])) name_start = i + 1;
  }
  return file_extension(path.substr(name_start));
}

bool is_document_extension(std::string_view extension) {
  for (std::string_view allowed : kDocumentExtensions) {
    if (equal_ignoring_ascii_case(extension, allowed)) return true;
  }
  return false;
}

// True when every field of the mail link's query ("?name=value&...") is one of kMailFields, its
// name compared without regard to ASCII case and taken as written (an escaped name is no name of
// the list); a link without a query has none.
bool has_only_mail_fields(std::string_view link) {
  const std::size_t query = link.find('?');
  if (query == std::string_view::npos) return true;
  std::string_view rest = link.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view field = rest.substr(0, end);
    const std::string_view name = field.substr(0, field.find('='));
    bool known = false;
    for (std::string_view allowed : kMailFields) {
      known = known || equal_ignoring_ascii_case(name, allowed);
    }
    if (!known) return false;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

// Whether the trimmed link has one of the allowed forms.
bool is_allowed_link(std::string_view link) {
  if (link.empty() || has_control_char(link)) return false;
  if (link.size() > 8 && starts_with_ignoring_ascii_case(link, "https://")) {
    const std::string_view rest = link.substr(8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part could dress one host up as another ("https://bank.ru@evil.example").
    return !authority.empty() && authority.find_first_of("@\\") == std::string_view::npos;
  }
  const bool mail = link.size() > 7 && starts_with_ignoring_ascii_case(link, "mailto:");
  const bool known_scheme =
      mail || (link.size() > 4 && (starts_with_ignoring_ascii_case(link, "sms:") ||
                                   starts_with_ignoring_ascii_case(link, "tel:")));
  return known_scheme && link.find_first_of(" \"'<>\\") == std::string_view::npos &&
         (!mail || has_only_mail_fields(link));
}

// How the log names a refused link: "a {scheme} link", the scheme lowered, when the link begins
// with one (an ASCII letter, then letters, digits, "+", "-" or ".", then ":") of at most
// kLongestScheme characters; otherwise "a link without a scheme". Nothing else of it is named.
std::string link_for_log(std::string_view link) {
  constexpr std::size_t kLongestScheme = 16;
  const std::string_view scheme = web_address_scheme(link);
  const bool named = !scheme.empty() && scheme.size() <= kLongestScheme;
  return named ? fmt::format("a {} link", ascii_lower(scheme)) : "a link without a scheme";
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

Result<void> show_in_file_manager(Opener& opener, const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) {
    return fail(Failure(fmt::format("путь не найден: {}", path.string()),
                        error ? "look at " + private_name(path) + ": " + os_error_text(error)
                              : "nothing at " + private_name(path)));
  }
  return opener.reveal(path, fs::is_directory(status) ? RevealKind::folder : RevealKind::item);
}

Result<void> open_allowed_url(Opener& opener, std::string_view url) {
  const std::string_view trimmed = trim_unicode_space(url);
  if (!is_allowed_link(trimmed)) {
    // The log names the link by its scheme alone: a mail link's text, a phone number or an
    // address the page built from a card is the client's.
    const std::string quoted = truncate_chars(url, kQuotedLinkOrPathChars);
    return fail(Failure("ссылка отклонена (разрешены https, mailto, sms, tel): " + quoted,
                        fmt::format("refuse {} {}", link_for_log(trimmed), private_name(quoted))));
  }
  // The text that passed the checks is the text that is opened: blanks around a link are not
  // part of it, and no handler should have to guess.
  return opener.open_url(std::string(trimmed));
}

Result<void> open_local_file(Opener& opener, std::string_view path) {
  if (!is_allowed_document_path(path)) {
    return fail(naming("файл отклонён (нужен абсолютный путь с разрешённым расширением): ",
                       truncate_chars(path, kQuotedLinkOrPathChars)));
  }
  return opener.open_file(fs::path(std::string(path)));
}

}  // namespace vellumark
