#include "ocr/ocr_fields.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/birth_place.h"
#include "ocr/birth_record.h"
#include "ocr/borrower_places.h"
#include "ocr/current_job.h"
#include "ocr/income_certificates.h"
#include "ocr/labelled_values.h"
#include "ocr/marital_status.h"
#include "ocr/passport_fields.h"
#include "ocr/recognised_fields.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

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
    if (!is_ascii_digit(c)) return false;
  }
  if (digits.size() == 10) return check({2, 4, 10, 3, 5, 9, 4, 6, 8});
  if (digits.size() == 12) {
    return check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) && check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  }
  return false;
}

namespace {

// The first run of 12 digits whose check digits hold: a person's INN. A run of 10 digits is never
// taken: ten digits are an organisation's INN (an employer's on an income statement), or a
// passport's series and number.
std::optional<std::string> find_inn(std::string_view t) {
  std::optional<std::string> inn;
  for_each_digit_run(t, [&](std::size_t begin, std::size_t end) {
    std::string_view run = t.substr(begin, end - begin);
    if (run.size() != 12 || !inn_check_digits_hold(run)) return false;
    inn = std::string(run);
    return true;
  });
  return inn;
}

std::optional<std::string> find_email(std::string_view lower) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto starts_local = [&](char c) { return letter(c) || c == '+' || c == '.' || c == '_'; };
  auto in_local = [&](char c) { return starts_local(c) || is_ascii_digit(c) || c == '-'; };
  auto in_domain = [&](char c) { return letter(c) || is_ascii_digit(c) || c == '-' || c == '.'; };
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
    return is_ascii_digit(c) || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-';
  };
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '+' && !is_ascii_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    int digits = 0;
    bool plus = false;
    while (end < t.size() && end - i < kLongestRun && in_run(t[end])) {
      digits += is_ascii_digit(t[end]) ? 1 : 0;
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
  while (i < window.size() && !is_ascii_digit(window[i])) ++i;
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

// True when the line holding byte `pos` speaks of a total over the year ("Общая сумма дохода",
// "Итого", "Доход за год"): its amount is no monthly income, and a card that took it as one would
// overstate the income twelvefold.
bool on_a_total_line(std::string_view t, std::size_t pos) {
  const std::string line = lower_case(line_at(t, pos));
  for (std::string_view word : {"общая", "общий", "итого", "годовой", "годовая"}) {
    if (find_word(line, word)) return true;
  }
  return line.find("за год") != std::string::npos;
}

std::optional<std::string> find_income(std::string_view t) {
  constexpr std::size_t kWindowChars = 40;
  for (std::string_view label : {"среднемесячный доход", "средний доход", "доход",
                                 "заработная плата", "з/п", "сумма дохода"}) {
    auto end = find_label(t, label);
    if (!end || on_a_total_line(t, *end)) continue;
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

}  // namespace

std::optional<std::string> extract_labelled_value(const std::vector<std::string_view>& labels,
                                                  std::string_view text) {
  return labelled_value(repair_utf8(text), labels);
}

std::vector<ExtractedField> parse_ocr_fields(std::string_view raw) {
  const std::string text = repair_utf8(raw);
  const std::string lower = lower_case(text);
  const std::string_view input(text);
  // A record of a child's birth gives the child's place of birth and names its parents'
  // passports: none of them is the card's person's own. A passport scanned before it (a family's
  // documents in one file) is read from the text before the record.
  const auto birth_record = birth_record_start(input);
  const std::string_view before_birth = input.substr(0, birth_record.value_or(input.size()));
  PassportValues passport = birth_record
                                ? find_passport_values(before_birth, lower_case(before_birth))
                                : find_passport_values(input, lower);

  namespace key = recognised_field;
  std::vector<ExtractedField> fields;
  auto put = [&](std::string_view field_id, std::optional<std::string> value) {
    if (value) fields.push_back({std::string(field_id), std::move(*value)});
  };
  put(key::snils, find_snils(input));
  put(key::inn, find_inn(input));
  put(key::passport_series, std::move(passport.series));
  put(key::passport_code, std::move(passport.code));
  put(key::passport_issue_date, std::move(passport.issue_date));
  put(key::birth_place, find_birth_place(before_birth));
  // The job, the income and the contacts are the borrower's only where they stand in the
  // borrower's lines: a spouse's, a co-borrower's, a signer's or the letterhead's are others'.
  const std::string borrowers = borrowers_lines(input);
  put(key::email, find_email(lower_case(borrowers)));
  put(key::phone_hint, find_phone(borrowers));
  if (const auto latest = latest_income_certificate(borrowers)) {
    CurrentJob job = find_current_job(*latest);
    put(key::employer, std::move(job.employer));
    put(key::position, std::move(job.position));
    put(key::income, find_income(*latest));
  }
  put(key::marital_status, find_marital_status(lower));
  return fields;
}

}  // namespace vellumark
