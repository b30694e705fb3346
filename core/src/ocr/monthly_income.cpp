#include "ocr/monthly_income.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// How far after its label an amount is looked for when no ':' ends the label's words.
constexpr std::size_t kWindowChars = 40;

// The lowest and the highest monthly income taken, in roubles.
constexpr std::uint64_t kLowestIncome = 10'000;
constexpr std::uint64_t kHighestIncome = 10'000'000;

// Labels that name an average over months, the income of one month.
constexpr std::string_view kAverageLabels[] = {"среднемесячный доход", "средний доход"};
constexpr std::string_view kAllLabels[] = {
    "среднемесячный доход", "средний доход", "ежемесячный доход", "доход",
    "заработная плата",     "з/п",           "сумма дохода"};

// Group separators inside an amount: a blank, a no-break space, a narrow no-break space and a
// thin space, as text and scanners write "85 000".
bool is_group_separator(char32_t c) {
  return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

// The amount that begins at the digit at byte `i` of `w`: its digits, with single group
// separators between a leading group of one to three digits and following groups of exactly
// three. Anything else ends it, a decimal comma or point among them, so kopecks never become
// roubles. `end` is set past it.
std::string amount_at(std::string_view w, std::size_t i, std::size_t& end) {
  std::string digits;
  while (digit_at(w, i)) digits.push_back(w[i++]);
  end = i;
  if (digits.size() > 3) return digits;
  while (i < w.size()) {
    std::size_t group = i;
    if (!is_group_separator(next_char(w, group))) break;
    if (!matches_at(w, group, "DDD") || digit_at(w, group + 3)) break;
    digits.append(w.substr(group, 3));
    i = group + 3;
    end = i;
  }
  return digits;
}

// The words after a number that make it a count of a period or a share, not an amount.
constexpr std::string_view kPeriodWords[] = {"мес", "год", "лет", "г.",  "дн",
                                             "%",   "час", "раз", "нед", "кв"};

bool counts_a_period(std::string_view w, std::size_t end) {
  const std::size_t next = run_end_from(w, end, is_unicode_space);
  const std::string after = lower_case(w.substr(next, std::min<std::size_t>(8, w.size() - next)));
  if (after == "г" || after.starts_with("г ") || after.starts_with("г,")) return true;
  return starts_with_any(after, kPeriodWords);
}

// The first amount in `w` that counts no period and is no date; empty when none. `at` is set to
// where it begins.
std::string first_amount(std::string_view w, std::size_t& at) {
  for (std::size_t i = 0; i < w.size();) {
    if (!is_ascii_digit(w[i])) {
      ++i;
      continue;
    }
    if (const std::size_t date = numeric_date_at(w, i)) {
      i += date;
      continue;
    }
    std::size_t end = i;
    std::string digits = amount_at(w, i, end);
    if (!counts_a_period(w, end)) {
      at = i;
      return digits;
    }
    i = end;
  }
  at = w.size();
  return {};
}

std::string grouped_by_thousands(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

// True when the lower-case `line` speaks of a total or of a year ("Общая сумма дохода",
// "Итого", "Доход за год", "за 2025 год"): its amount is no monthly income, and a card that took
// it as one would overstate the income twelvefold.
bool speaks_of_a_total(std::string_view line) {
  for (std::string_view word : {"общая", "общий", "итого", "годовой", "годовая", "совокупный"}) {
    if (find_word(line, word)) return true;
  }
  return line.find("за год") != std::string_view::npos || year_named(line).has_value();
}

// True when the lower-case `words` that qualify a label count several months or years ("за
// последние 12 месяцев", "за 2 года") and `line` names no average: the amount is a total.
bool qualifies_a_total(std::string_view words, std::string_view line) {
  for (std::string_view average : {"средн", "в месяц", "ежемесячн"}) {
    if (line.find(average) != std::string_view::npos) return false;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!is_ascii_digit(words[i]) || (i > 0 && is_ascii_digit(words[i - 1]))) continue;
    std::size_t end = i;
    while (digit_at(words, end)) ++end;
    const int count = std::stoi(std::string(words.substr(i, std::min<std::size_t>(end - i, 4))));
    if (count > 1 && counts_a_period(words, end)) return true;
  }
  return words.find("за период") != std::string_view::npos;
}

// The place of `label` as words of their own: no letter just before it or just after it.
std::optional<LabelPlace> find_label_as_words(std::string_view t, std::string_view label) {
  for (auto place = find_label_place(t, label); place;
       place = find_label_place(t, label, place->end)) {
    const bool starts = place->start == 0 || !is_alphabetic([&] {
                          std::size_t before = char_start_before(t, place->start);
                          return next_char(t, before);
                        }());
    std::size_t after = place->end;
    const bool ends = after >= t.size() || !is_alphabetic(next_char(t, after));
    if (starts && ends) return place;
  }
  return std::nullopt;
}

// The fewest month rows that tell a steady monthly income.
constexpr int kFewestMonthRows = 3;

// The amount of a month's row of an income tax certificate at the start of `line` ("01 2000
// 142500.00", "| 02 | 2000 | 115000,00 |"): the month 01 to 12, the income's code of four digits,
// the amount in roubles; empty when the line is no such row.
std::string month_row_amount(std::string_view line) {
  auto gap = [&](std::size_t pos) {
    return run_end_from(line, pos, [](char32_t c) { return is_unicode_space(c) || c == '|'; });
  };
  std::size_t pos = gap(0);
  if (!matches_at(line, pos, "DD") || digit_at(line, pos + 2)) return {};
  const int month = (line[pos] - '0') * 10 + (line[pos + 1] - '0');
  if (month < 1 || month > 12) return {};
  std::size_t code = gap(pos + 2);
  if (code == pos + 2 || !matches_at(line, code, "DDDD") || digit_at(line, code + 4)) return {};
  const std::size_t amount = gap(code + 4);
  if (amount == code + 4 || !digit_at(line, amount)) return {};
  std::size_t end = amount;
  return amount_at(line, amount, end);
}

// The monthly income the month rows of an income tax certificate tell: the amount of every row
// when each is the same (a steady salary), at least kFewestMonthRows of them; nullopt when they
// differ (a bonus, a raise, a holiday's pay) or there are fewer.
std::optional<std::string> steady_month_rows(std::string_view t) {
  std::string amount;
  int rows = 0;
  for (std::size_t begin = 0; begin < t.size();) {
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    const std::string row = month_row_amount(t.substr(begin, end - begin));
    begin = end + 1;
    if (row.empty()) continue;
    if (rows > 0 && row != amount) return std::nullopt;
    amount = row;
    ++rows;
  }
  if (rows < kFewestMonthRows) return std::nullopt;
  return amount;
}

// The income `digits` written as the card takes it; nullopt outside the bounds of a month's.
std::optional<std::string> monthly_income_text(const std::string& digits) {
  if (digits.size() < 4 || digits.size() > 9) return std::nullopt;
  const std::uint64_t amount = std::stoull(digits);
  if (amount < kLowestIncome || amount > kHighestIncome) return std::nullopt;
  return grouped_by_thousands(std::to_string(amount)) + " ₽/мес";
}

// The income the place of a label ending at byte `end` of `t` gives.
std::optional<std::string> income_after(std::string_view t, std::size_t end, bool averaged) {
  const std::string_view line = line_at(t, end);
  const std::size_t line_start = static_cast<std::size_t>(line.data() - t.data());
  const std::string_view rest = line.substr(end - line_start);
  const std::string lower_line = lower_case(line);
  if (speaks_of_a_total(lower_line)) return std::nullopt;
  const std::size_t colon = rest.find(':');
  // The label's own words (up to its ':', or up to the amount) may qualify it as a total.
  std::string_view qualifying;
  std::string_view window;
  if (colon != std::string_view::npos) {
    qualifying = rest.substr(0, colon);
    window = rest.substr(colon + 1);
  } else {
    std::size_t window_end = end;
    for (std::size_t n = 0; n < kWindowChars && window_end < t.size(); ++n) {
      window_end = after_char(t, window_end);
    }
    window = t.substr(end, window_end - end);
  }
  std::size_t at = 0;
  const std::string digits = first_amount(window, at);
  if (colon == std::string_view::npos) qualifying = window.substr(0, at);
  if (!averaged && qualifies_a_total(lower_case(qualifying), lower_line)) return std::nullopt;
  return monthly_income_text(digits);
}

}  // namespace

std::optional<std::string> find_monthly_income(std::string_view t, DocumentKind kind) {
  if (kind == DocumentKind::tax_declaration || kind == DocumentKind::bank_statement) {
    return std::nullopt;
  }
  const bool averages_only = kind == DocumentKind::income_tax_certificate;
  const std::span<const std::string_view> labels =
      averages_only ? std::span<const std::string_view>(kAverageLabels)
                    : std::span<const std::string_view>(kAllLabels);
  for (std::string_view label : labels) {
    const auto place = find_label_as_words(t, label);
    if (!place) continue;
    const bool averaged = label.starts_with("средн") || label.starts_with("ежемесячн");
    if (auto income = income_after(t, place->end, averaged)) return income;
  }
  if (averages_only) {
    if (const auto steady = steady_month_rows(t)) return monthly_income_text(*steady);
  }
  return std::nullopt;
}

}  // namespace vellumark
