#include "ocr/passport_fields.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/machine_zone.h"
#include "ocr/passport_marks.h"
#include "ocr/passport_numbers.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kNumberSign = "№";
// The word a form prints between a passport's series and its number ("серия 4012 номер 654321").
constexpr std::string_view kNumberWord = "номер";

// True when `rest` begins with the word "номер" in any letter case, as a word of its own.
bool starts_with_number_word(std::string_view rest) {
  const std::string_view word = leading_word(rest.substr(0, kNumberWord.size() + 2));
  return word.size() == kNumberWord.size() && lower_case(word) == kNumberWord;
}
// White-space characters allowed on either side of "№" between a series and its number.
constexpr int kBlanksAroundNumberSign = 2;

// True when the white-space character at `pos` is there; moves `pos` past it.
bool skip_one_space(std::string_view t, std::size_t& pos) {
  if (pos >= t.size()) return false;
  std::size_t next = pos;
  if (!is_unicode_space(next_char(t, next))) return false;
  pos = next;
  return true;
}

// Where the number starts when a series ends at `pos`: after one white-space character (a line
// break and a blank line after it count as one), or after "№" or "номер" with up to two
// white-space characters on either side; nullopt when neither stands there.
std::optional<std::size_t> after_number_separator(std::string_view t, std::size_t pos) {
  std::size_t sign = pos;
  for (int n = 0; n < kBlanksAroundNumberSign && skip_one_space(t, sign); ++n) {
  }
  const std::size_t sign_length = t.substr(sign).starts_with(kNumberSign)   ? kNumberSign.size()
                                  : starts_with_number_word(t.substr(sign)) ? kNumberWord.size()
                                                                            : 0;
  if (sign_length > 0) {
    std::size_t number = sign + sign_length;
    // "Паспорт серия: 80 16 номер: 257730".
    if (number < t.size() && t[number] == ':') ++number;
    for (int n = 0; n < kBlanksAroundNumberSign && skip_one_space(t, number); ++n) {
    }
    return number;
  }
  if (skip_one_space(t, pos)) {
    // Recognition sets a blank line between the series and the number printed on two lines.
    if (t[pos - 1] == '\n' && pos < t.size() && t[pos] == '\n') ++pos;
    return pos;
  }
  return std::nullopt;
}

// The series standing at byte `i` (four digits, or two pairs with one white-space character
// between) as four digits, and where it ends; nullopt when none stands there.
std::optional<std::pair<std::string, std::size_t>> series_at(std::string_view t, std::size_t i) {
  if (matches_at(t, i, "DDDD") && !digit_at(t, i + 4)) {
    return std::make_pair(std::string(t.substr(i, 4)), i + 4);
  }
  if (!matches_at(t, i, "DD") || digit_at(t, i + 2)) return std::nullopt;
  std::size_t second = i + 2;
  if (!skip_one_space(t, second) || !matches_at(t, second, "DD") || digit_at(t, second + 2)) {
    return std::nullopt;
  }
  return std::make_pair(std::string(t.substr(i, 2)) + std::string(t.substr(second, 2)), second + 2);
}

// How far before a number its label is looked for on its line, in bytes: a label stands next to
// its number, and a long line is not read again for every number on it.
constexpr std::size_t kLabelReach = 120;

// Judges the lines of a text for the passport's printed values. The places asked about come in
// order, so the judgement of the last line asked about is kept and each line is read once.
class PassportLines {
 public:
  PassportLines(std::string_view text, const PassportMarks& marks) : text_(text), marks_(marks) {}

  // True when the line holding byte `pos` may hold a passport value: no line of the
  // machine-readable zone, and, in a text that only names the passport, a line that names it.
  bool line_may_hold(std::size_t pos) {
    if (line_.data() == nullptr || pos < line_offset() || pos > line_offset() + line_.size()) {
      line_ = line_at(text_, pos);
      line_may_hold_ =
          !is_machine_zone_line(line_) && (marks_.mention != PassportMention::names_passport ||
                                           line_names_passport(lower_case(line_), marks_));
    }
    return line_may_hold_;
  }

  // True when a value starting at byte `begin` may be the passport's by where it stands: on a
  // line that may hold one, not labelled as another number ("Телефон", "ИНН", "Договор №").
  bool may_hold_value_at(std::size_t begin) {
    if (!line_may_hold(begin)) return false;
    std::size_t lead = begin - std::min<std::size_t>(begin - line_offset(), kLabelReach);
    while (lead < begin && (static_cast<unsigned char>(text_[lead]) & 0xC0) == 0x80) ++lead;
    return !labels_another_number(lower_case(text_.substr(lead, begin - lead)));
  }

 private:
  std::size_t line_offset() const { return static_cast<std::size_t>(line_.data() - text_.data()); }

  std::string_view text_;
  const PassportMarks& marks_;
  std::string_view line_;
  bool line_may_hold_ = false;
};

// How far before a number a phone number's '+' is looked for, in bytes: as far as a phone
// number written with blanks, brackets and dashes reaches.
constexpr std::size_t kPhoneReach = 21;

// True when the digits at byte `begin` are part of a phone number: a '+' before them, apart only
// by digits, blanks, brackets and dashes ("+7 8412 345678").
bool in_a_phone_number(std::string_view t, std::size_t begin) {
  for (std::size_t pos = begin; pos > 0 && begin - pos < kPhoneReach; --pos) {
    const char c = t[pos - 1];
    if (c == '+') return true;
    if (!is_ascii_digit(c) && c != ' ' && c != '(' && c != ')' && c != '-') return false;
  }
  return false;
}

// True when a number may end at byte `end`: no digit, letter or '<' joins it there. A run of ten
// digits glued to "RUS" is a machine-readable line's, whose digits are not printed as the series.
bool number_ends_at(std::string_view t, std::size_t end) {
  if (end >= t.size()) return true;
  if (t[end] == '<') return false;
  std::size_t pos = end;
  const char32_t c = next_char(t, pos);
  return !is_ascii_digit(t[end]) && !is_alphabetic(c);
}

// True when bytes `first` and `second` of `t` stand on one line as two columns of a row: a
// table's rule or another label's ':' between them ("| 78 08 219654 | 78 10 447120 |",
// "Паспорт: 25 07 390155 Паспорт: 25 06 118342"). The first column is the form's first person.
bool columns_of_one_row(std::string_view t, std::size_t first, std::size_t second) {
  const std::string_view between = t.substr(first, second - first);
  if (between.find('\n') != std::string_view::npos) return false;
  return between.find('|') != std::string_view::npos || between.find(':') != std::string_view::npos;
}

// The printed series and numbers of a text: where a series and its number stand together, else
// each run of exactly ten digits. Stops at the second that differs from the first: a text naming
// two passports (a contract's two parties, a family's documents read as one) does not say which
// is the holder's, but for two columns of one row of a form.
struct SeriesFound {
  std::optional<std::string> first;
  bool several = false;  // another, different one stands in the text too
};

SeriesFound find_series(std::string_view t, const PassportMarks& marks) {
  PassportLines lines(t, marks);
  auto may_be_series = [&](std::size_t begin, std::size_t end) {
    return number_ends_at(t, end) && !in_a_phone_number(t, begin) && lines.may_hold_value_at(begin);
  };
  SeriesFound found;
  std::size_t first_at = 0;
  auto take = [&](std::string series, std::size_t at) {
    if (!found.first) {
      found.first = std::move(series);
      first_at = at;
    } else if (*found.first != series && !columns_of_one_row(t, first_at, at)) {
      found.several = true;
    }
    return found.several;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!is_ascii_digit(t[i]) || (i > 0 && is_ascii_digit(t[i - 1]))) continue;
    auto series = series_at(t, i);
    if (!series) continue;
    auto number = after_number_separator(t, series->second);
    if (!number || !matches_at(t, *number, "DDDDDD")) continue;
    if (!may_be_series(i, *number + kPassportNumberDigits)) continue;
    if (take(passport_number_text(series->first, t.substr(*number, kPassportNumberDigits)), i)) {
      break;
    }
    i = *number + kPassportNumberDigits - 1;
  }
  if (found.first) return found;
  for_each_digit_run(t, [&](std::size_t begin, std::size_t end) {
    if (end - begin != kPassportSeriesDigits + kPassportNumberDigits || !may_be_series(begin, end))
      return false;
    return take(
        passport_number_text(t.substr(begin, kPassportSeriesDigits),
                             t.substr(begin + kPassportSeriesDigits, kPassportNumberDigits)),
        begin);
  });
  return found;
}

std::optional<std::string> find_code(std::string_view t, const PassportMarks& marks) {
  PassportLines lines(t, marks);
  auto free_side = [](char c) { return !is_ascii_digit(c) && c != '-'; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD")) continue;
    if (i > 0 && !free_side(t[i - 1])) continue;
    if (i + 7 < t.size() && !free_side(t[i + 7])) continue;
    if (!lines.may_hold_value_at(i)) continue;
    return passport_code_text(t.substr(i, 3), t.substr(i + 4, 3));
  }
  return std::nullopt;
}

// True when the "дата выдачи" ending at `end` names the date of another document: a word other
// than "паспорта" follows it on its line ("дата выдачи справки", "… свидетельства").
bool names_another_document(std::string_view lower, std::size_t end) {
  std::size_t pos = end;
  while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '\t')) ++pos;
  if (pos >= lower.size()) return false;
  std::size_t next = pos;
  if (!is_alphabetic(next_char(lower, next))) return false;
  return !lower.substr(pos).starts_with("паспорт");
}

// The end of the first occurrence of `label` that may label the passport's date of issue; in a
// text that only names the passport, the first on a line that names it.
std::optional<std::size_t> issue_label_end(std::string_view lower, std::string_view label,
                                           const PassportMarks& marks) {
  PassportLines lines(lower, marks);
  for (auto at = find_word(lower, label); at; at = find_word(lower, label, *at + 1)) {
    const std::size_t end = *at + label.size();
    if (label == "дата выдачи" && names_another_document(lower, end)) continue;
    if (!lines.line_may_hold(*at)) continue;
    return end;
  }
  return std::nullopt;
}

// The date after the first label that has one where it stands. In a text that only names the
// passport the date must stand on its label's line, or a statement's own date on a later line
// would be taken.
std::optional<std::string> find_issue_date(std::string_view lower, const PassportMarks& marks) {
  for (std::string_view label : {"дата выдачи", "выдан", "issued"}) {
    auto end = issue_label_end(lower, label, marks);
    if (!end) continue;
    const std::size_t limit = marks.mention == PassportMention::names_passport
                                  ? std::min(lower.find('\n', *end), lower.size())
                                  : lower.size();
    std::size_t digit = *end;
    while (digit < limit && !is_ascii_digit(lower[digit])) ++digit;
    if (digit == limit) continue;
    if (std::size_t length = numeric_date_at(lower, digit)) {
      return std::string(lower.substr(digit, length));
    }
  }
  return std::nullopt;
}

}  // namespace

PassportValues find_passport_values(std::string_view text, std::string_view lower,
                                    std::string_view document_lower, bool own_form) {
  MachineZoneValues zone = read_machine_zone(text);
  const bool zone_read = zone.series || zone.code || zone.issue_date;
  const PassportMarks marks = read_passport_marks(document_lower, zone_read, own_form);
  if (marks.mention == PassportMention::none) return {};
  PassportValues values;
  SeriesFound printed = find_series(text, marks);
  // The printed values of a text naming several passports are no one's in particular.
  const bool several = printed.several;
  values.series = zone.series ? std::move(zone.series)
                  : several   ? std::nullopt
                              : std::move(printed.first);
  values.code = zone.code ? std::move(zone.code) : several ? std::nullopt : find_code(text, marks);
  values.issue_date = zone.issue_date ? std::move(zone.issue_date)
                      : several       ? std::nullopt
                                      : find_issue_date(lower, marks);
  return values;
}

}  // namespace vellumark
