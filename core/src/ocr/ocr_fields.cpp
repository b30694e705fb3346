#include "ocr/ocr_fields.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/birth_place.h"
#include "ocr/birth_record.h"
#include "ocr/current_job.h"
#include "ocr/document_layout.h"
#include "ocr/labelled_values.h"
#include "ocr/layout_lines.h"
#include "ocr/marital_status.h"
#include "ocr/monthly_income.h"
#include "ocr/passport_fields.h"
#include "ocr/recognised_fields.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

std::optional<std::string> find_snils(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A scan may read the blank before the last pair as a dash ("116-540-338-31").
    if (!matches_at(t, i, "DDD-DDD-DDD") ||
        !(matches_at(t, i + 11, "BDD") || matches_at(t, i + 11, "-DD"))) {
      continue;
    }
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
      // A sentence's full stop or a dash after an address is not the domain's.
      while (domain_end > local_end + 1 &&
             (lower[domain_end - 1] == '.' || lower[domain_end - 1] == '-')) {
        --domain_end;
      }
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

// How far before a phone number the words that name it as the issuer's are looked for, in bytes.
constexpr std::size_t kPhoneNameReach = 60;

// True when the words just before byte `begin` on its line name the number as the issuer's
// ("телефон для справок +7 ...", "по всем вопросам: ...").
bool named_as_the_issuers(std::string_view t, std::size_t begin) {
  const std::string_view line = line_at(t, begin);
  const std::size_t line_start = static_cast<std::size_t>(line.data() - t.data());
  std::size_t from = begin > line_start + kPhoneNameReach ? begin - kPhoneNameReach : line_start;
  while (from < begin && (static_cast<unsigned char>(t[from]) & 0xC0) == 0x80) ++from;
  return mentions_an_issuer(lower_case(t.substr(from, begin - from)));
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
    if (plus && digits > 10 && !named_as_the_issuers(t, i)) {
      return std::string(trim_unicode_space(t.substr(i, end - i)));
    }
    i = std::max(i + 1, end);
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
  // A document's values are its holder's only where they stand in the holder's lines: a spouse's,
  // a co-borrower's, a signer's or the issuer's lines are blanked before any value is read.
  const DocumentLayout layout = read_document_layout(text);
  const std::string identity = *holders_text(text, layout, HolderReading::identity);
  const std::string lower = lower_case(identity);
  const std::string_view input(identity);
  // A record of a child's birth gives the child's place of birth and names its parents'
  // passports: none of them is the card's person's own. A passport scanned before it (a family's
  // documents in one file) is read from the text before the record.
  const auto birth_record = birth_record_start(input);
  const std::string_view before_birth = input.substr(0, birth_record.value_or(input.size()));
  const std::string document_lower =
      lower_case(std::string_view(text).substr(0, birth_record.value_or(text.size())));
  // A form the holder fills in holds the passport in its own fields, whatever papers it names.
  const bool own_form = layout.kind == DocumentKind::questionnaire ||
                        layout.kind == DocumentKind::tax_declaration ||
                        layout.kind == DocumentKind::passport;
  // A foreign passport's numbers and dates are its own, not those of the card's passport.
  const bool foreign_passport = layout.kind == DocumentKind::identity_paper &&
                                (layout.title.find("passport") != std::string::npos ||
                                 layout.title.find("паспорт") != std::string::npos);
  PassportValues passport =
      foreign_passport ? PassportValues{}
      : birth_record
          ? find_passport_values(before_birth, lower_case(before_birth), document_lower, own_form)
          : find_passport_values(input, lower, document_lower, own_form);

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
  put(key::email, find_email(lower));
  put(key::phone_hint, find_phone(input));
  // A passport or another paper of a person's tells no job.
  const bool tells_a_job =
      layout.kind != DocumentKind::passport && layout.kind != DocumentKind::identity_paper;
  const auto job_text = tells_a_job ? holders_text(text, layout, HolderReading::job) : std::nullopt;
  if (job_text) {
    CurrentJob job = find_current_job(*job_text, layout.employer_section);
    put(key::employer, std::move(job.employer));
    put(key::position, std::move(job.position));
    put(key::income, find_monthly_income(*job_text, layout.kind));
  }
  put(key::marital_status, find_marital_status(lower));
  return fields;
}

}  // namespace vellumark
