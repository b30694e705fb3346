/*
 * Character-level UTF-8 helpers built on utf8_step, which tells for a position whether a
 * well-formed sequence starts there and how long it is. next_char decodes one character and moves
 * the position past it; on broken input it returns U+FFFD and steps one byte, so loops over it
 * keep moving through bad bytes. Trimming and truncation walk text through next_char, while repair
 * and validation read utf8_step directly.
 */
#include "paths/text.h"

#include "lib/utf8.h"

namespace vellumark {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

char32_t next_char(std::string_view text, std::size_t& pos) {
  const Utf8Step step = utf8_step(text, pos);
  if (!step.valid) {
    ++pos;
    return kReplacement;
  }
  // Indexed by the sequence length, each mask keeps the lead byte's payload bits. For "ж" (D0 B6):
  // 0xD0 & 0x1F = 0x10, then (0x10 << 6) | (0xB6 & 0x3F) = 0x436.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<unsigned char>(text[pos]) & kLeadBits[step.length];
  for (std::size_t i = 1; i < step.length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += step.length;
  return value;
}

std::string repair_utf8(std::string_view text) {
  std::string repaired;
  repaired.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    // A broken sequence's longest well-formed beginning (or a lone bad byte) is one U+FFFD.
    repaired.append(step.valid ? text.substr(pos, step.length) : "\xEF\xBF\xBD");
    // A length of 0 means a lone bad byte, skipped alone; otherwise the whole broken beginning is
    // skipped at once and yields a single replacement.
    pos += step.length == 0 ? 1 : step.length;
  }
  return repaired;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Covers C0, DEL and C1.
bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not white space
  bool seen_text = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    if (is_unicode_space(c)) continue;
    // begin is set at the first character that is not space, and end moves past each such
    // character, so trailing space is left out. "  аб " gives begin 2, end 6 and "аб"; all-space
    // text gives an empty view.
    if (!seen_text) begin = start, seen_text = true;
    end = pos;
  }
  return seen_text ? text.substr(begin, end - begin) : std::string_view();
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  // Counts characters, not bytes: ("жук", 2) keeps 4 bytes, "жу", and never cuts a well-formed
  // character.
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) next_char(text, pos);
  return std::string(text.substr(0, pos));
}

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

bool is_not_found_error(std::string_view message) {
  // The phrase may stand anywhere in the message.
  return message.find("не найден") != std::string_view::npos;
}

}  // namespace vellumark
