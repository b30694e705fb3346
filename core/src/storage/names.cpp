/*
 * Checks text for well-formed UTF-8 and judges file names the user chooses, character by
 * character, against control and forbidden characters, the name's ending and the reserved device
 * names.
 */
#include "storage/names.h"

#include <array>
#include <string>

namespace vellumark {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t min;
    char32_t value;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // For example, "é" is C3 A9: the lead byte gives 0x03, and the loop makes it 0x03 << 6 |
      // 0x29 = 0xE9, which is not below 0x80 and so is accepted. An overlong C0 80 gives 0, which
      // is below `min` and is refused.
      length = 2, min = 0x80, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

namespace {

// Reads the character at `i` of well-formed UTF-8 and advances past it.
char32_t next_char(std::string_view text, std::size_t& i) {
  auto c = static_cast<unsigned char>(text[i]);
  std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  // The bound keeps a cut-off sequence at the end of the text from reading past it.
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
    value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return value;
}

bool is_forbidden(char32_t c) {
  // This covers the C0 controls, DEL and the C1 controls.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  for (char32_t f : {U'"', U'*', U'/', U':', U'<', U'>', U'?', U'\\', U'|'}) {
    if (c == f) return true;
  }
  return false;
}

}  // namespace

Result<void> check_file_name(std::string_view name) {
  // The limit counts bytes, not characters.
  if (name.empty() || name.size() > 200) return fail("имя: пустое или длиннее 200");
  for (std::size_t i = 0; i < name.size();) {
    if (is_forbidden(next_char(name, i))) return fail("имя: запрещённые символы");
  }
  if (name.back() == '.' || name.back() == ' ') return fail("имя: точка/пробел в конце");
  // Without a full stop, find gives npos and the stem is the whole name. For example, "Con.txt"
  // gives the stem "con" and is refused, while "con1" is accepted.
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) {
    // Only ASCII letters are lowered; the bytes of other characters stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 22> kReserved = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  for (std::string_view reserved : kReserved) {
    if (stem == reserved) return fail("имя: зарезервировано Windows");
  }
  return {};
}

}  // namespace vellumark
