#include "ocr/text_patterns.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.h"

namespace vellumark {

namespace {

bool is_latin_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-case form of one character taken on its own, by the full Unicode mapping: one
// character for all but "İ" (U+0130), which becomes "i" and a combining dot above. Returns how
// many it wrote into `out`.
int lower_form(char32_t c, char32_t out[2]) {
  if (c < 0x80) {
    out[0] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return 1;
  }
  if (c == 0x130) {
    out[0] = 'i';
    out[1] = 0x307;
    return 2;
  }
  out[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return 1;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(next_char(utf8, pos));
  return out;
}

// The character that ends just before byte `pos` (a continuation byte is never a start).
char32_t char_before(std::string_view t, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
  return next_char(t, start);
}

}  // namespace

bool matches_at(std::string_view t, std::size_t i, std::string_view pattern) {
  if (i + pattern.size() > t.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    char c = t[i + k];
    bool ok = pattern[k] == 'D'   ? is_ascii_digit(c)
              : pattern[k] == 'B' ? (c == ' ' || c == '\t')
                                  : c == pattern[k];
    if (!ok) return false;
  }
  return true;
}

std::size_t after_char(std::string_view t, std::size_t pos) {
  next_char(t, pos);
  return pos;
}

bool is_alphabetic(char32_t c) {
  return is_latin_letter(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

std::optional<std::size_t> find_label(std::string_view t, std::string_view label_utf8) {
  const std::u32string label = to_u32(label_utf8);
  for (std::size_t start = 0; start < t.size(); start = after_char(t, start)) {
    std::size_t matched = 0;
    std::size_t pos = start;
    while (matched < label.size() && pos < t.size()) {
      char32_t lower[2];
      int count = lower_form(next_char(t, pos), lower);
      if (std::u32string_view(label).substr(matched, count) != std::u32string_view(lower, count)) {
        break;
      }
      matched += count;
    }
    if (matched == label.size()) return pos;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_word(std::string_view lower, std::string_view word,
                                     std::size_t from) {
  for (std::size_t at = lower.find(word, from); at != std::string_view::npos;
       at = lower.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if (at > 0 && is_alphabetic(char_before(lower, at))) continue;
    std::size_t next = end;
    if (end < lower.size() && is_alphabetic(next_char(lower, next))) continue;
    return at;
  }
  return std::nullopt;
}

}  // namespace vellumark
