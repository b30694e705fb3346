#include "ocr/ocr_fields.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

// A text as characters, each with the byte where it starts, and each character's own lower-case
// form (full Unicode mapping, which may be longer: "İ" gives "i" and a combining dot). Label
// search compares these forms, so positions always stay positions of the text itself, whatever
// a character before the label does when lower-cased.
class CharText {
 public:
  explicit CharText(std::string_view text) : text_(text) {
    for (std::size_t pos = 0; pos < text.size();) {
      starts_.push_back(pos);
      chars_.push_back(next_char(text, pos));
    }
    starts_.push_back(text.size());
  }

  std::size_t size() const { return chars_.size(); }
  char32_t at(std::size_t i) const { return i < chars_.size() ? chars_[i] : 0; }
  // The bytes of characters [from, to).
  std::string_view bytes(std::size_t from, std::size_t to) const {
    return text_.substr(starts_[from], starts_[to] - starts_[from]);
  }

  // The index just past the first occurrence of `label` (lower-case), or nullopt.
  std::optional<std::size_t> find_label(std::u32string_view label) const {
    lower_all();
    for (std::size_t start = 0; start < chars_.size(); ++start) {
      std::size_t matched = 0;
      std::size_t i = start;
      while (matched < label.size() && i < chars_.size()) {
        const std::u32string& lower = lowers_[i];
        if (label.substr(matched, lower.size()) != lower) break;
        matched += lower.size();
        ++i;
      }
      if (matched == label.size()) return i;
    }
    return std::nullopt;
  }

 private:
  void lower_all() const {
    if (!lowers_.empty() || chars_.empty()) return;
    lowers_.reserve(chars_.size());
    for (char32_t c : chars_) lowers_.push_back(lower_char(c));
  }

  static std::u32string lower_char(char32_t c) {
    if (c < 0x80) return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
    icu::UnicodeString one(static_cast<UChar32>(c));
    one.toLower(icu::Locale::getRoot());
    std::u32string lower;
    for (int32_t i = 0; i < one.length(); i = one.moveIndex32(i, 1))
      lower.push_back(one.char32At(i));
    return lower;
  }

  std::string_view text_;
  std::vector<char32_t> chars_;
  std::vector<std::size_t> starts_;  // byte offset of each character, and the text's end
  mutable std::vector<std::u32string> lowers_;
};

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(next_char(utf8, pos));
  return out;
}

// True when `pattern` matches at character `i`: 'D' a digit, 'S' one white-space character, 'B' a
// blank or tab, anything else itself.
bool matches_at(const CharText& t, std::size_t i, std::string_view pattern) {
  if (i + pattern.size() > t.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    char32_t c = t.at(i + k);
    bool ok = pattern[k] == 'D'   ? is_digit(c)
              : pattern[k] == 'S' ? is_unicode_space(c)
              : pattern[k] == 'B' ? (c == ' ' || c == '\t')
                                  : c == static_cast<char32_t>(pattern[k]);
    if (!ok) return false;
  }
  return true;
}

// Maximal runs of ASCII digits as [begin, end) character ranges.
std::vector<std::pair<std::size_t, std::size_t>> digit_runs(const CharText& t) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < t.size();) {
    if (!is_digit(t.at(i))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < t.size() && is_digit(t.at(end))) ++end;
    runs.emplace_back(i, end);
    i = end;
  }
  return runs;
}

std::optional<std::string> find_snils(const CharText& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD-DDDBDD")) continue;
    return std::string(t.bytes(i, i + 11)) + " " + std::string(t.bytes(i + 12, i + 14));
  }
  return std::nullopt;
}

std::optional<std::string> find_inn(const CharText& t) {
  std::optional<std::string> last_ten;
  for (auto [begin, end] : digit_runs(t)) {
    if (end - begin == 12) return std::string(t.bytes(begin, end));
    if (end - begin == 10) last_ten = std::string(t.bytes(begin, end));
  }
  return last_ten;
}

std::optional<std::string> find_passport_series(const CharText& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDDDSDDDDDD")) continue;
    if ((i > 0 && is_digit(t.at(i - 1))) || is_digit(t.at(i + 11))) continue;
    return std::string(t.bytes(i, i + 4)) + " " + std::string(t.bytes(i + 5, i + 11));
  }
  for (auto [begin, end] : digit_runs(t)) {
    if (end - begin != 10) continue;
    return std::string(t.bytes(begin, begin + 4)) + " " + std::string(t.bytes(begin + 4, end));
  }
  return std::nullopt;
}

std::optional<std::string> find_passport_code(const CharText& t) {
  auto free_side = [](char32_t c) { return !is_digit(c) && c != '-'; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD")) continue;
    if (i > 0 && !free_side(t.at(i - 1))) continue;
    if (i + 7 < t.size() && !free_side(t.at(i + 7))) continue;
    return std::string(t.bytes(i, i + 7));
  }
  return std::nullopt;
}

std::optional<std::string> find_issue_date(const CharText& lower) {
  for (std::string_view label : {"дата выдачи", "выдан", "issued"}) {
    auto end = lower.find_label(to_u32(label));
    if (!end) continue;
    std::size_t digit = *end;
    while (digit < lower.size() && !is_digit(lower.at(digit))) ++digit;
    if (digit == lower.size()) continue;
    for (std::string_view form : {"DD.DD.DDDD", "DD.DD.DD", "DDDD-DD-DD"}) {
      if (matches_at(lower, digit, form))
        return std::string(lower.bytes(digit, digit + form.size()));
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_email(std::string_view lower) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto starts_local = [&](char c) { return letter(c) || c == '+' || c == '.' || c == '_'; };
  auto in_local = [&](char c) { return starts_local(c) || digit(c) || c == '-'; };
  auto in_domain = [&](char c) { return letter(c) || digit(c) || c == '-' || c == '.'; };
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

std::optional<std::string> find_phone(const CharText& t) {
  constexpr std::size_t kLongestRun = 21;
  auto in_run = [](char32_t c) {
    return is_digit(c) || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-';
  };
  for (std::size_t i = 0; i < t.size();) {
    if (t.at(i) != '+' && !is_digit(t.at(i))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    int digits = 0;
    bool plus = false;
    while (end < t.size() && end - i < kLongestRun && in_run(t.at(end))) {
      digits += is_digit(t.at(end)) ? 1 : 0;
      plus = plus || t.at(end) == '+';
      ++end;
    }
    if (plus && digits > 10) return std::string(trim_unicode_space(t.bytes(i, end)));
    i = std::max(i + 1, end);
  }
  return std::nullopt;
}

// Group separators inside an amount: a blank, a no-break space, a narrow no-break space and a
// thin space, as text and scanners write "85 000".
bool is_group_separator(char32_t c) {
  return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

// The first amount in characters [from, to): its digits, with single group separators between a
// leading group of one to three digits and following groups of exactly three. Anything else ends
// it, a decimal comma or point among them, so kopecks never become roubles and a number further
// on ("Доход за 6 мес: 510 000") is never joined to the first.
std::string first_amount(const CharText& t, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to && !is_digit(t.at(i))) ++i;
  std::string digits;
  while (i < to && is_digit(t.at(i))) digits.push_back(static_cast<char>(t.at(i++)));
  if (digits.size() > 3) return digits;
  while (i + 3 < to && is_group_separator(t.at(i)) && is_digit(t.at(i + 1)) &&
         is_digit(t.at(i + 2)) && is_digit(t.at(i + 3)) && !(i + 4 < to && is_digit(t.at(i + 4)))) {
    for (std::size_t k = 1; k <= 3; ++k) digits.push_back(static_cast<char>(t.at(i + k)));
    i += 4;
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

std::optional<std::string> find_income(const CharText& t) {
  constexpr std::size_t kWindow = 40;
  for (std::string_view label :
       {"средний доход", "доход", "заработная плата", "з/п", "сумма дохода"}) {
    auto end = t.find_label(to_u32(label));
    if (!end) continue;
    std::string digits = first_amount(t, *end, std::min(*end + kWindow, t.size()));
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

std::optional<std::string> labelled_value(const CharText& t,
                                          const std::vector<std::string_view>& labels) {
  for (std::string_view label : labels) {
    auto end = t.find_label(to_u32(label));
    if (!end) continue;
    std::size_t from = *end;
    while (from < t.size() && (t.at(from) == ' ' || t.at(from) == '\t' || t.at(from) == '-' ||
                               t.at(from) == ':' || t.at(from) == 0x2014)) {
      ++from;
    }
    std::size_t line_end = from;
    while (line_end < t.size() && t.at(line_end) != '\n') ++line_end;
    std::string_view line = t.bytes(from, line_end);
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
  std::string valid = repair_utf8(text);
  return labelled_value(CharText(valid), labels);
}

std::vector<ExtractedField> parse_ocr_fields(std::string_view raw) {
  const std::string text = repair_utf8(raw);
  const std::string lower = lower_case(text);
  const CharText input(text);
  const CharText lowered(lower);

  std::vector<ExtractedField> fields;
  auto put = [&](const char* key, std::optional<std::string> value) {
    if (value) fields.push_back({key, std::move(*value)});
  };
  put("snils", find_snils(input));
  put("inn", find_inn(input));
  put("passport_series", find_passport_series(input));
  put("passport_code", find_passport_code(input));
  put("passport_issue_date", find_issue_date(lowered));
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
