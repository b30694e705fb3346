#include "ocr/person_roles.h"

#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

struct RoleStem {
  std::string_view stem;  // the beginning of a word that names the role
  PersonRole role;
};

// "заемщ" begins no word of "созаемщик": a word start is looked for, so the two never mix.
constexpr RoleStem kRoleStems[] = {
    {"заемщ", PersonRole::borrower},
    {"заёмщ", PersonRole::borrower},
    {"клиент", PersonRole::applicant},
    {"заявител", PersonRole::applicant},
    {"работник", PersonRole::applicant},
    {"сотрудник", PersonRole::applicant},
    {"получател", PersonRole::applicant},
    {"созаемщ", PersonRole::co_borrower},
    {"созаёмщ", PersonRole::co_borrower},
    {"со-заемщ", PersonRole::co_borrower},
    {"со-заёмщ", PersonRole::co_borrower},
    {"поручител", PersonRole::guarantor},
    {"супруг", PersonRole::spouse},
    {"родствен", PersonRole::relative},
    {"предыдущ", PersonRole::earlier},
    {"прежн", PersonRole::earlier},
    {"бывш", PersonRole::earlier},
    {"ранее", PersonRole::earlier},
    {"совместительств", PersonRole::second_job},
    {"подписавш", PersonRole::signer},
    {"правообладател", PersonRole::party},
    {"продав", PersonRole::party},
};

constexpr std::string_view kHeadStem = "руководител";

// `lower` with what stands inside quotes made blanks: a name's words are no role's.
std::string without_quoted(std::string_view lower) {
  std::string out;
  out.reserve(lower.size());
  QuoteTracker quotes;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    const char32_t c = next_char(lower, pos);
    quotes.read(c);
    if (quotes.inside() && c != '"' && !opens_quote(c)) {
      out.push_back(' ');
    } else {
      out.append(lower.substr(start, pos - start));
    }
  }
  return out;
}

// True when a word of `lower` begins with `first` and the word after it with `then`.
bool word_then(std::string_view lower, std::string_view first, std::string_view then) {
  for (auto at = find_word_start(lower, first); at; at = find_word_start(lower, first, *at + 1)) {
    const std::size_t word_end = run_end_from(lower, *at, is_alphabetic);
    const std::size_t next = run_end_from(lower, word_end, is_unicode_space);
    if (lower.substr(next).starts_with(then)) return true;
  }
  return false;
}

// True when `lower` names a contact person ("контактное лицо", "контактных лиц", "доверенное
// лицо", "лицо для связи"); a contact phone ("Телефон для связи") is none.
bool names_a_contact_person(std::string_view lower) {
  return word_then(lower, "контактн", "лиц") || word_then(lower, "доверенн", "лиц") ||
         word_then(lower, "лиц", "для связи");
}

}  // namespace

PersonRoles roles_named(std::string_view lower, bool in_label) {
  const std::string words = without_quoted(lower);
  PersonRoles roles;
  for (const RoleStem& stem : kRoleStems) {
    if (find_word_start(words, stem.stem)) roles.add(stem.role);
  }
  if (names_a_contact_person(words)) roles.add(PersonRole::contact_person);
  if (in_label && find_word_start(words, kHeadStem)) roles.add(PersonRole::head);
  return roles;
}

}  // namespace vellumark
