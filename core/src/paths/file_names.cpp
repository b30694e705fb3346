/*
 * Checks and rewrites single file and folder names. check_file_name reads the name with next_char
 * and refuses control and forbidden characters, then looks at its last byte, then looks for a
 * reserved device name in the part before the first full stop. The two sanitizers only map
 * characters and never fail: one keeps a narrow ASCII set, the other keeps every character but the
 * forbidden ones and those up to the space.
 */
#include "paths/file_names.h"

#include <array>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

bool is_ascii_alnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The stem is ASCII-lowered first, so "Con" and "LPT3" match. Exactly four bytes with a digit 1 to
// 9 are needed: "com1" is reserved, but "com0" and "com10" are not.
bool is_reserved_device_name(std::string_view stem) {
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  const std::string lower = ascii_lower(stem);
  for (std::string_view name : kPlain) {
    if (lower == name) return true;
  }
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) &&
         lower[3] >= '1' && lower[3] <= '9';
}

}  // namespace

bool is_forbidden_name_char(char32_t c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

Result<void> check_file_name(std::string_view name) {
  // The limit counts bytes, not characters, so a Cyrillic name reaches it at 100 letters.
  if (name.empty() || name.size() > 200) return fail("имя: пустое или длиннее 200");
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = next_char(name, pos);
    if (is_control_char(c) || is_forbidden_name_char(c)) return fail("имя: запрещённые символы");
  }
  // This is checked only after the characters, so a name with both faults reports the forbidden
  // character.
  if (name.back() == '.' || name.back() == ' ') return fail("имя: точка/пробел в конце");
  // find gives npos when there is no full stop, and substr then takes the whole name. "con.txt"
  // gives the stem "con" and is refused; ".con" gives an empty stem and passes.
  if (is_reserved_device_name(name.substr(0, name.find('.')))) {
    return fail("имя: зарезервировано Windows");
  }
  return {};
}

std::string sanitize_download_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    // Only ASCII is kept, so the cast to char loses nothing. A two-byte "ж" becomes one "_", and
    // so does each broken byte, because next_char steps over those one at a time.
    out += (is_ascii_alnum(c) || c == '-' || c == '.') ? static_cast<char>(c) : '_';
  }
  return out;
}

std::string sanitize_folder_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    if (is_forbidden_name_char(c)) {
      out += '_';
    } else if (c <= 0x20) {
      out += ' ';
    } else {
      // The character's own bytes are copied from the text, so a kept multi-byte character stays
      // exactly as it was written.
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace vellumark
