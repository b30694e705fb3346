#include "ocr/passport_marks.h"

#include <optional>

#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kPassport = "паспорт";

// Words that make "паспорт" another document's when they stand just before it ("технический
// паспорт"), as the beginnings of their forms.
constexpr std::string_view kOtherPassportsBefore[] = {
    "техническ", "кадастров", "энергетическ", "ветеринарн", "заграничн", "дипломатическ",
    "служебн",   "санитарн",  "экологическ",  "пожарн",     "медицинск"};
// ... or just after it ("паспорт транспортного средства", "паспорт объекта").
constexpr std::string_view kOtherPassportsAfter[] = {
    "транспортн", "самоходн", "объект",      "здани",   "сооружени", "помещени",    "квартир",
    "жилого",     "жилищн",   "домовладени", "земельн", "недвижим",  "безопасност", "качеств",
    "издели",     "продукци", "оборудовани", "моряк",   "сделк",     "проект"};
// Words after it, whole ("паспорт ТС", "паспорт БТИ", "паспорт дома").
constexpr std::string_view kOtherPassportWordsAfter[] = {"тс", "бти", "дома"};
// Names of other kinds of passport that stand alone.
constexpr std::string_view kOtherPassportNames[] = {"птс", "эптс"};
// What a statement, a certificate or an extract calls itself.
constexpr std::string_view kOtherDocuments[] = {"справка", "свидетельство", "выписка"};

// Labels of numbers that are not the passport's: beginnings of words ...
constexpr std::string_view kOtherNumberWords[] = {
    "телефон", "инвентарн", "счёт", "счет", "договор", "снилс", "полис", "факс", "кадастров"};
// ... and abbreviations, as whole words.
constexpr std::string_view kOtherNumberAbbreviations[] = {
    "тел", "моб", "инв", "инн", "кпп", "огрн", "огрнип", "окпо", "бик", "р/с", "к/с", "л/с"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the letters that start at byte `pos`.
std::size_t letters_end(std::string_view t, std::size_t pos) {
  return run_end_from(t, pos, is_alphabetic);
}

// The word apart only by white space after byte `end`; empty when something else stands there.
std::string_view word_after(std::string_view lower, std::size_t end) {
  while (end < lower.size() && is_blank(lower[end])) ++end;
  return lower.substr(end, letters_end(lower, end) - end);
}

// The word apart only by white space before byte `begin`.
std::string_view word_before(std::string_view lower, std::size_t begin) {
  while (begin > 0 && is_blank(lower[begin - 1])) --begin;
  const std::size_t start = run_start_before(lower, begin, is_alphabetic);
  return lower.substr(start, begin - start);
}

template <std::size_t N>
bool holds_any_word(std::string_view lower, const std::string_view (&words)[N]) {
  for (std::string_view word : words) {
    if (find_word(lower, word)) return true;
  }
  return false;
}

// True when the "паспорт" word starting at byte `at` is another document's.
bool another_documents_passport(std::string_view lower, std::size_t at) {
  if (starts_with_any(word_before(lower, at), kOtherPassportsBefore)) return true;
  const std::string_view after = word_after(lower, letters_end(lower, at));
  return starts_with_any(after, kOtherPassportsAfter) ||
         equals_any(after, kOtherPassportWordsAfter);
}

// Whether the text holds a "паспорт" word of the holder's passport, and one of another document.
struct PassportWords {
  bool holders = false;
  bool others = false;
};

PassportWords passport_words(std::string_view lower) {
  PassportWords words;
  for (auto at = find_word_start(lower, kPassport); at;
       at = find_word_start(lower, kPassport, *at + 1)) {
    (another_documents_passport(lower, *at) ? words.others : words.holders) = true;
  }
  return words;
}

bool holds(std::string_view lower, std::string_view part) {
  return lower.find(part) != std::string_view::npos;
}

// The marks that name the holder's passport wherever they stand.
bool holds_own_mark(std::string_view lower) {
  return holds(lower, "паспорт гражданина") || holds(lower, "код подразделения");
}

}  // namespace

PassportMarks read_passport_marks(std::string_view lower, bool machine_zone_read, bool own_form) {
  const PassportWords words = passport_words(lower);
  PassportMarks marks;
  const bool other_passport = words.others || holds_any_word(lower, kOtherPassportNames);
  marks.bare_word_counts = !other_passport;
  const bool marked = holds_own_mark(lower) || holds(lower, "pnrus") || machine_zone_read ||
                      (words.holders && marks.bare_word_counts);
  if (!marked) return marks;
  const bool other_document =
      other_passport || (!own_form && holds_any_word(lower, kOtherDocuments));
  marks.mention =
      other_document ? PassportMention::names_passport : PassportMention::holders_passport;
  return marks;
}

bool line_names_passport(std::string_view lower_line, const PassportMarks& marks) {
  if (holds_own_mark(lower_line) || find_word(lower_line, "серия")) return true;
  return marks.bare_word_counts && passport_words(lower_line).holders;
}

bool labels_another_number(std::string_view lead) {
  std::optional<std::size_t> last;
  auto note = [&](std::optional<std::size_t> at) {
    if (at && (!last || *at > *last)) last = at;
  };
  for (std::string_view word : kOtherNumberWords) {
    for (auto at = find_word_start(lead, word); at; at = find_word_start(lead, word, *at + 1)) {
      note(at);
    }
  }
  for (std::string_view word : kOtherNumberAbbreviations) {
    for (auto at = find_word(lead, word); at; at = find_word(lead, word, *at + 1)) note(at);
  }
  if (!last) return false;
  const std::string_view after = lead.substr(*last);
  return !holds(after, kPassport) && !find_word(after, "серия") &&
         !holds(after, "код подразделения");
}

}  // namespace vellumark
