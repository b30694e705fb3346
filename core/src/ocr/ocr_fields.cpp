#include "ocr/ocr_fields.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

// The text is read as UTF-8 bytes throughout, positions being byte offsets at the start of a
// character; nothing is held per character, so memory stays a small multiple of the text (the
// text, its lower-cased copy) however long it is. Every pattern below is made of ASCII
// characters, and no byte of a multi-byte character is ASCII, so matching a pattern byte by byte
// at a character's start is matching it character by character.

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The byte offset of the character after the one at `pos`.
std::size_t after_char(std::string_view text, std::size_t pos) {
  next_char(text, pos);
  return pos;
}

// True when `pattern` matches at byte `i`: 'D' an ASCII digit, 'B' a blank or tab, anything else
// itself.
bool matches_at(std::string_view t, std::size_t i, std::string_view pattern) {
  if (i + pattern.size() > t.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    char c = t[i + k];
    bool ok = pattern[k] == 'D'   ? is_digit(c)
              : pattern[k] == 'B' ? (c == ' ' || c == '\t')
                                  : c == pattern[k];
    if (!ok) return false;
  }
  return true;
}

bool digit_at(std::string_view t, std::size_t i) { return i < t.size() && is_digit(t[i]); }

// Calls `take(begin, end)` for each maximal run of ASCII digits, in order; stops when it
// returns true.
template <class Take>
void for_each_digit_run(std::string_view t, Take take) {
  for (std::size_t i = 0; i < t.size();) {
    if (!is_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (digit_at(t, end)) ++end;
    if (take(i, end)) return;
    i = end;
  }
}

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

// The byte just past the first place where the text's characters, each lower-cased on its own,
// spell `label` (lower-case, as code points); nullopt when there is none. Positions stay
// positions of the text itself, whatever a character before the label does when lower-cased.
std::optional<std::size_t> find_label(std::string_view t, std::u32string_view label) {
  for (std::size_t start = 0; start < t.size(); start = after_char(t, start)) {
    std::size_t matched = 0;
    std::size_t pos = start;
    while (matched < label.size() && pos < t.size()) {
      char32_t lower[2];
      int count = lower_form(next_char(t, pos), lower);
      if (label.substr(matched, count) != std::u32string_view(lower, count)) break;
      matched += count;
    }
    if (matched == label.size()) return pos;
  }
  return std::nullopt;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(next_char(utf8, pos));
  return out;
}

std::optional<std::string> find_snils(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD-DDDBDD")) continue;
    return std::string(t.substr(i, 11)) + " " + std::string(t.substr(i + 12, 2));
  }
  return std::nullopt;
}

}  // namespace

bool inn_check_digits_hold(std::string_view digits) {
  auto check = [&](std::initializer_list<int> weights) {
    int sum = 0;
    std::size_t k = 0;
    for (int weight : weights) sum += weight * (digits[k++] - '0');
    return sum % 11 % 10 == digits[k] - '0';
  };
  for (char c : digits) {
    if (!is_digit(c)) return false;
  }
  if (digits.size() == 10) return check({2, 4, 10, 3, 5, 9, 4, 6, 8});
  if (digits.size() == 12) {
    return check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) && check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  }
  return false;
}

namespace {

// The first run of 12 digits whose check digits hold, else the last such run of 10. A run that
// fails its check is no INN: a passport's series and number, or its machine-readable line, is a
// run of 10 digits too.
std::optional<std::string> find_inn(std::string_view t) {
  std::optional<std::string> twelve;
  std::optional<std::string> last_ten;
  for_each_digit_run(t, [&](std::size_t begin, std::size_t end) {
    std::string_view run = t.substr(begin, end - begin);
    if (!inn_check_digits_hold(run)) return false;
    if (run.size() == 12) twelve = std::string(run);
    if (run.size() == 10) last_ten = std::string(run);
    return twelve.has_value();
  });
  return twelve ? twelve : last_ten;
}

std::optional<std::string> find_passport_series(std::string_view t) {
  for (std::size_t i = 0; i + 4 < t.size(); ++i) {
    if (!matches_at(t, i, "DDDD") || (i > 0 && is_digit(t[i - 1]))) continue;
    std::size_t pos = i + 4;
    if (!is_unicode_space(next_char(t, pos))) continue;
    if (!matches_at(t, pos, "DDDDDD") || digit_at(t, pos + 6)) continue;
    return std::string(t.substr(i, 4)) + " " + std::string(t.substr(pos, 6));
  }
  std::optional<std::string> series;
  for_each_digit_run(t, [&](std::size_t begin, std::size_t end) {
    if (end - begin != 10) return false;
    series = std::string(t.substr(begin, 4)) + " " + std::string(t.substr(begin + 4, 6));
    return true;
  });
  return series;
}

std::optional<std::string> find_passport_code(std::string_view t) {
  auto free_side = [](char c) { return !is_digit(c) && c != '-'; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD")) continue;
    if (i > 0 && !free_side(t[i - 1])) continue;
    if (i + 7 < t.size() && !free_side(t[i + 7])) continue;
    return std::string(t.substr(i, 7));
  }
  return std::nullopt;
}

std::optional<std::string> find_issue_date(std::string_view lower) {
  for (std::string_view label : {"дата выдачи", "выдан", "issued"}) {
    std::size_t found = lower.find(label);
    if (found == std::string_view::npos) continue;
    std::size_t digit = found + label.size();
    while (digit < lower.size() && !is_digit(lower[digit])) ++digit;
    if (digit == lower.size()) continue;
    for (std::string_view form : {"DD.DD.DDDD", "DD.DD.DD", "DDDD-DD-DD"}) {
      if (matches_at(lower, digit, form)) return std::string(lower.substr(digit, form.size()));
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_email(std::string_view lower) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto starts_local = [&](char c) { return letter(c) || c == '+' || c == '.' || c == '_'; };
  auto in_local = [&](char c) { return starts_local(c) || is_digit(c) || c == '-'; };
  auto in_domain = [&](char c) { return letter(c) || is_digit(c) || c == '-' || c == '.'; };
  std::size_t pos = 0;
  while (pos < lower.size()) {
    if (!starts_local(lower[pos])) {
      ++pos;
      continue;
    }
    std::size_t local_end = pos;
    while (local_end < lower.size() && in_local(lower[local_end])) ++local_end;
    if (local_end == lower.size()) return std::nullopt;
    if (lower[local_end] == '@') {
      std::size_t domain_end = local_end + 1;
      while (domain_end < lower.size() && in_domain(lower[domain_end])) ++domain_end;
      std::string_view domain = lower.substr(local_end + 1, domain_end - local_end - 1);
      if (local_end - pos >= 3 && domain.size() >= 4 &&
          domain.find('.') != std::string_view::npos) {
        return std::string(lower.substr(pos, domain_end - pos));
      }
    }
    pos = local_end;
  }
  return std::nullopt;
}

// Every character a run may hold is ASCII, so a run of 21 characters is a run of 21 bytes.
std::optional<std::string> find_phone(std::string_view t) {
  constexpr std::size_t kLongestRun = 21;
  auto in_run = [](char c) {
    return is_digit(c) || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-';
  };
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '+' && !is_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    int digits = 0;
    bool plus = false;
    while (end < t.size() && end - i < kLongestRun && in_run(t[end])) {
      digits += is_digit(t[end]) ? 1 : 0;
      plus = plus || t[end] == '+';
      ++end;
    }
    if (plus && digits > 10) return std::string(trim_unicode_space(t.substr(i, end - i)));
    i = std::max(i + 1, end);
  }
  return std::nullopt;
}

// Group separators inside an amount: a blank, a no-break space, a narrow no-break space and a
// thin space, as text and scanners write "85 000".
bool is_group_separator(char32_t c) {
  return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

// The first amount in `window`: its digits, with single group separators between a leading group
// of one to three digits and following groups of exactly three. Anything else ends it, a decimal
// comma or point among them, so kopecks never become roubles and a number further on ("Доход за
// 6 мес: 510 000") is never joined to the first.
std::string first_amount(std::string_view window) {
  std::size_t i = 0;
  while (i < window.size() && !is_digit(window[i])) ++i;
  std::string digits;
  while (digit_at(window, i)) digits.push_back(window[i++]);
  if (digits.size() > 3) return digits;
  while (i < window.size()) {
    std::size_t group = i;
    if (!is_group_separator(next_char(window, group))) break;
    if (!matches_at(window, group, "DDD") || digit_at(window, group + 3)) break;
    digits.append(window.substr(group, 3));
    i = group + 3;
  }
  return digits;
}

std::string grouped_by_thousands(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::optional<std::string> find_income(std::string_view t) {
  constexpr std::size_t kWindowChars = 40;
  for (std::string_view label :
       {"средний доход", "доход", "заработная плата", "з/п", "сумма дохода"}) {
    auto end = find_label(t, to_u32(label));
    if (!end) continue;
    std::size_t window_end = *end;
    for (std::size_t n = 0; n < kWindowChars && window_end < t.size(); ++n) {
      window_end = after_char(t, window_end);
    }
    std::string digits = first_amount(t.substr(*end, window_end - *end));
    if (digits.size() < 4 || digits.size() > 9) continue;
    std::uint64_t amount = std::stoull(digits);
    if (amount < 10'000 || amount > 10'000'000) continue;
    return grouped_by_thousands(std::to_string(amount)) + " ₽/мес";
  }
  return std::nullopt;
}

std::optional<std::string> find_marital_status(std::string_view lower) {
  for (std::string_view phrase :
       {"не состоит в браке", "состоит в браке", "разведена", "разведен", "вдовец", "вдова"}) {
    if (lower.find(phrase) != std::string_view::npos) return std::string(phrase);
  }
  return std::nullopt;
}

bool is_alphabetic(char32_t c) {
  return is_ascii_letter(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// `text` without white space and ":" at both ends.
std::string_view trim_space_and_colons(std::string_view text) {
  for (;;) {
    std::string_view trimmed = trim_unicode_space(text);
    while (!trimmed.empty() && trimmed.front() == ':') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ':') trimmed.remove_suffix(1);
    if (trimmed.size() == text.size()) return trimmed;
    text = trimmed;
  }
}

// True for the characters skipped between a label and its value: blank, tab, '-', ':' and '—'.
bool is_label_gap(char32_t c) {
  return c == ' ' || c == '\t' || c == '-' || c == ':' || c == 0x2014;
}

std::optional<std::string> labelled_value(std::string_view t,
                                          const std::vector<std::string_view>& labels) {
  for (std::string_view label : labels) {
    auto end = find_label(t, to_u32(label));
    if (!end) continue;
    std::size_t from = *end;
    for (std::size_t next = from; from < t.size() && is_label_gap(next_char(t, next));) from = next;
    std::size_t line_end = std::min(t.find('\n', from), t.size());
    std::string_view line = t.substr(from, line_end - from);
    if (line_end < t.size() && line.ends_with('\r')) line.remove_suffix(1);
    std::string_view value = trim_space_and_colons(trim_unicode_space(line));
    if (value.size() <= 2) continue;
    bool has_letter = false;
    for (std::size_t pos = 0; pos < value.size() && !has_letter;) {
      has_letter = is_alphabetic(next_char(value, pos));
    }
    if (!has_letter) continue;
    value = trim_unicode_space(value.substr(0, value.find('\r')));
    if (value.size() >= 3 && value.size() <= 119) return std::string(value);
  }
  return std::nullopt;
}

std::string lower_case(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

}  // namespace

std::optional<std::string> extract_labelled_value(const std::vector<std::string_view>& labels,
                                                  std::string_view text) {
  return labelled_value(repair_utf8(text), labels);
}

std::vector<ExtractedField> parse_ocr_fields(std::string_view raw) {
  const std::string text = repair_utf8(raw);
  const std::string lower = lower_case(text);
  const std::string_view input(text);

  std::vector<ExtractedField> fields;
  auto put = [&](const char* key, std::optional<std::string> value) {
    if (value) fields.push_back({key, std::move(*value)});
  };
  put("snils", find_snils(input));
  put("inn", find_inn(input));
  put("passport_series", find_passport_series(input));
  put("passport_code", find_passport_code(input));
  put("passport_issue_date", find_issue_date(lower));
  put("birth_place", labelled_value(input, {"место рождения", "рождения в"}));
  put("email", find_email(lower));
  put("phone_hint", find_phone(input));
  put("employer", labelled_value(input, {"место работы", "работодатель", "наименование организации",
                                         "organization"}));
  put("position", labelled_value(input, {"должность", "занимаемая должность", "position"}));
  put("income", find_income(input));
  put("marital_status", find_marital_status(lower));
  return fields;
}

}  // namespace vellumark
