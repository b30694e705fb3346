#include "ocr/layout_lines.h"

#include <algorithm>
#include <span>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// The words a heading's numbering may begin with ("Раздел 2.", "Часть 1", "Блок 3").
constexpr std::string_view kPartWords[] = {"раздел", "часть", "блок", "глава"};

// The beginnings of the words a section's heading opens with ("Сведения о супруге", "Данные о
// налоговом агенте", "Раздел 2"); such words before a ':' still head a section.
constexpr std::string_view kSectionStems[] = {"сведени", "данны", "информаци",
                                              "раздел",  "блок",  "часть"};

// The beginnings of the words an unnumbered heading begins with besides kSectionStems: the
// subject a section of a form is about. A line beginning otherwise (a name, a position, an
// address written on its own line) is a value, not a heading.
constexpr std::string_view kCaptionStems[] = {
    "реквизит",        "общие",      "персональн",  "личн",      "паспорт",      "контакт",
    "адрес",           "место",      "места",       "основн",    "дополнительн", "трудов",
    "занятост",        "работ",      "доход",       "ежемесячн", "расход",       "семейн",
    "семья",           "супруг",     "созаемщ",     "созаёмщ",   "со-заемщ",     "поручител",
    "заемщ",           "заёмщ",      "клиент",      "заявител",  "предыдущ",     "прежн",
    "текущ",           "имуществ",   "недвижимост", "актив",     "обязательств", "кредит",
    "образовани",      "стаж",       "параметр",    "цель",      "объект",       "анкетн",
    "банковск",        "регистраци", "документ",    "залог",     "финансов",     "профессиональн",
    "совместительств", "лицо",       "лица",        "иные",      "прочие",       "дети",
    "иждивен",         "родствен",   "получател",   "налогов",   "работодател",  "организаци",
    "физическ",        "сумм",       "вычет",       "общая"};

// The words by which a form's heading addresses its reader ("ВАША ЗАНЯТОСТЬ", "Ваш доход").
constexpr std::string_view kAddressingStems[] = {"ваш", "вы "};

// The words that begin a document's title; a title starts with one of them as words of their own.
constexpr std::string_view kTitleStarts[] = {"анкета",
                                             "заявление",
                                             "заявка",
                                             "справка",
                                             "выписка",
                                             "сведения о трудовой деятельности",
                                             "трудовая книжка",
                                             "вкладыш в трудовую книжку",
                                             "налоговая декларация",
                                             "декларация",
                                             "паспорт",
                                             "свидетельство",
                                             "договор",
                                             "полис",
                                             "военный билет",
                                             "удостоверение",
                                             "уведомление",
                                             "решение"};

// An organisation's form as a word of its own: what begins an organisation's name, and never a
// heading ("ООО «Вектор»", "МП г. Твери «Тверьводоканал»", "ГУ МВД России").
constexpr std::string_view kOrganisationForms[] = {
    "ооо",  "оао",  "зао",  "пао",   "ао",    "нао",   "ип",    "мп",    "муп",   "гуп",   "фгуп",
    "гбу",  "фгбу", "мбу",  "мау",   "гау",   "нко",   "ано",   "тоо",   "одо",   "фгбоу", "гбоу",
    "мбоу", "гку",  "мку",  "гу",    "мвд",   "уфмс",  "фмс",   "оуфмс", "гумвд", "пфр",   "сфр",
    "фнс",  "гауз", "гбуз", "огауз", "фгауз", "мбдоу", "мадоу", "маоу",  "гбпоу", "гапоу", "чу"};

// The words that begin an organisation's full name on a line of its own.
constexpr std::string_view kOrganisationNameStarts[] = {
    "общество",      "акционерное",    "публичное",   "федеральное", "государственное",
    "муниципальное", "индивидуальный", "банк",        "филиал",      "отделение",
    "управление",    "министерство",   "департамент", "компания",    "корпорация",
    "страховое",     "страховая"};

// Labels of an organisation's details: a line holding one is the organisation's.
constexpr std::string_view kDetailWords[] = {
    "бик",     "окпо", "огрн", "огрнип", "оквэд",     "кпп",       "октмо",
    "окато",   "к/с",  "р/с",  "корр",   "расчетный", "расчётный", "корреспондентский",
    "лицензия"};

// How an issuer's contact or executor's line begins: their phone and e-mail are not the
// holder's, wherever the line stands.
constexpr std::string_view kIssuerLabelStarts[] = {"исполнитель",
                                                   "исп.",
                                                   "исп ",
                                                   "по всем вопросам",
                                                   "справки по",
                                                   "контакт-центр",
                                                   "контактный центр",
                                                   "горячая линия",
                                                   "служба поддержки",
                                                   "ответственное лицо",
                                                   "ответственный",
                                                   "справку составил",
                                                   "составил",
                                                   "отдел кадров",
                                                   "бухгалтерия",
                                                   "www",
                                                   "сайт"};

// Words inside a label that make it the issuer's ("Телефон для проверки", "Тел. отдела кадров").
constexpr std::string_view kIssuerLabelParts[] = {
    "менеджер",     "обращайтесь", "для проверки",  "для справок",   "отдела кадров",
    "отдел кадров", "бухгалтерии", "горячей линии", "контакт-центр", "контактного центра"};

// Words with which a bank's own staff are named in a form ("ФИО сотрудника банка").
constexpr std::string_view kStaffStems[] = {"сотрудник", "работник", "менеджер", "специалист",
                                            "представител"};

// True when the lower-case `words` name a bank's own staff ("ФИО сотрудника банка").
bool names_a_banks_staff(std::string_view words) {
  return find_word_start(words, "банк") && holds_word_starting_with(words, kStaffStems);
}

// Labels of a phone or an e-mail alone.
constexpr std::string_view kContactLabels[] = {
    "тел",       "тел.",      "телефон",           "телефоны", "моб",   "моб.",
    "факс",      "тел./факс", "тел/факс",          "e-mail",   "email", "e-mail:",
    "эл. почта", "эл.почта",  "электронная почта", "почта",    "e mail"};

// The beginnings of the words of a label that speaks of the job.
constexpr std::string_view kJobStems[] = {"работы",      "работе",     "работу",       "рабоч",
                                          "должност",    "организаци", "предприяти",   "компани",
                                          "стаж",        "професси",   "специальност", "отрасл",
                                          "работодател", "занимаем",   "наименовани"};

// The beginnings of the words of a label that is one of a person's own values.
constexpr std::string_view kPersonFieldStems[] = {
    "фио",        "ф.и.о",       "фамили",       "отчеств",     "рожден",      "паспорт",
    "серия",      "номер",       "подразделени", "выдан",       "дата выдачи", "гражданств",
    "снилс",      "адрес",       "телефон",      "моб",         "e-mail",      "email",
    "почт",       "мест",        "работ",        "должност",    "стаж",        "доход",
    "заработн",   "з/п",         "зарплат",      "образовани",  "родств",      "возраст",
    "организаци", "работодател", "наименовани",  "занимаем",    "професси",    "специальност",
    "сотовый",    "мобильн",     "документ",     "удостоверяющ"};
// Short labels of a person's values, each a word of its own ("пол", not "положение").
constexpr std::string_view kPersonFieldWords[] = {"пол", "имя", "инн", "тел"};

// The beginnings of the words of a label that is a person's identity.
constexpr std::string_view kIdentityStems[] = {"фио",          "ф.и.о",  "фамили",    "имя",
                                               "отчеств",      "рожден", "паспорт",   "серия",
                                               "подразделени", "снилс",  "гражданств"};

// Words of a heading that open an organisation's section: its details, not a person's.
constexpr std::string_view kOrganisationHeadingStems[] = {"работодател", "налогов", "организаци",
                                                          "реквизит", "источник"};

// The endings of the finite verbs and short participles a sentence holds and a heading or a title
// does not ("Доход супруги учитывается", "Справка выдана ...", "Принята на работу"), for words of
// five letters and more.
constexpr std::string_view kVerbEndings[] = {
    "ется", "ются", "ится", "ятся", "ался", "алась", "ились", "ает", "яет", "ует", "еет",
    "ена",  "ено",  "ены",  "ана",  "ано",  "аны",   "ята",   "ято", "яты", "ила", "ало"};
constexpr std::string_view kVerbs[] = {"дан",      "дана",  "выдан",   "выдана",      "есть",
                                       "состоит",  "имею",  "работаю", "подтверждаю", "согласен",
                                       "согласна", "прошу", "уволен",  "принят"};

// The characters of boxes to tick, and the ticks written in them.
bool is_box_char(char32_t c) {
  switch (c) {
    case 0x2610:  // ☐
    case 0x2611:  // ☑
    case 0x2612:  // ☒
    case 0x25A1:  // □
    case 0x25A0:  // ■
    case 0x25A2:  // ▢
    case 0x2713:  // ✓
    case 0x2714:  // ✔
    case 0x2717:  // ✗
    case 0x2718:  // ✘
    case 0x22A0:  // ⊠
    case 0x25CB:  // ○
    case 0x25EF:  // ◯
    case 0x25CF:  // ●
    case '[':
      return true;
    default:
      return false;
  }
}

bool is_quote(char32_t c) { return opens_quote(c) || closes_quote(c) || c == '"'; }

bool holds_any(std::string_view lower, std::span<const std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
    return lower.find(part) != std::string_view::npos;
  });
}

// True when `lower` begins with `phrase` followed by no letter.
bool begins_with_phrase(std::string_view lower, std::string_view phrase) {
  if (!lower.starts_with(phrase)) return false;
  std::size_t after = phrase.size();
  return after == lower.size() || !is_alphabetic(next_char(lower, after));
}

std::size_t letters_in(std::string_view word) {
  std::size_t letters = 0;
  for (std::size_t pos = 0; pos < word.size(); ++letters) next_char(word, pos);
  return letters;
}

// True when a word of the lower-case `lower` is a finite verb or a short participle.
bool holds_a_verb(std::string_view lower) {
  bool verb = false;
  for_each_word(lower, [&](std::string_view word) {
    verb = equals_any(word, kVerbs) ||
           (letters_in(word) >= 5 &&
            std::any_of(std::begin(kVerbEndings), std::end(kVerbEndings),
                        [&](std::string_view ending) { return word.ends_with(ending); }));
    return verb;
  });
  return verb;
}

// True when the trimmed `text` is written in capitals: at least two letters, and three in four of
// them capitals ("СПРАВКА О ДОХОДАХ ... за 2025 год", "СВЕДЕНИЯ О СУПРУГЕ (супруге)").
bool in_capitals(std::string_view text) {
  int upper = 0;
  int letters = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    if (!is_alphabetic(c)) continue;
    ++letters;
    const std::string_view one = text.substr(start, pos - start);
    if (lower_case(one) != one) ++upper;
  }
  return upper >= 2 && upper * 4 >= letters * 3;
}

// Roman numbers of a heading as recognition misreads them in Cyrillic letters.
constexpr std::string_view kMisreadRomans[] = {"Ш", "П", "ТУ", "1У", "IУ", "У", "УI", "УП"};

bool is_roman_digit(char c) { return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C'; }

// A heading's numbering at the start of `text` and where its words begin; style none when it
// has none.
struct Numbering {
  HeadingKind kind;
  std::size_t rest = 0;
};

// After the numbering's own mark: a '.' or ')' (optional after a number of several levels, and
// after "Раздел N"), then at least one blank.
std::optional<std::size_t> after_mark(std::string_view text, std::size_t pos, bool mark_needed) {
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ')')) {
    ++pos;
  } else if (mark_needed) {
    return std::nullopt;
  }
  const std::size_t words = run_end_from(text, pos, is_unicode_space);
  if (words == pos || words == text.size()) return std::nullopt;
  return words;
}

Numbering read_numbering(std::string_view text) {
  const std::string lower = lower_case(text.substr(0, std::min<std::size_t>(text.size(), 16)));
  for (std::string_view word : kPartWords) {
    if (!begins_with_phrase(lower, word)) continue;
    // The word's letters are two bytes each in the text as in its lower-cased beginning.
    std::size_t pos = run_end_from(text, word.size(), is_unicode_space);
    const std::size_t number_end = run_end_from(text, pos, [](char32_t c) {
      return (c < 0x80 &&
              (is_ascii_digit(static_cast<char>(c)) || is_roman_digit(static_cast<char>(c))));
    });
    if (number_end == pos) return {};
    if (auto rest = after_mark(text, number_end, false)) {
      return {{HeadingStyle::part, 1}, *rest};
    }
    return {};
  }
  std::size_t pos = 0;
  while (pos < text.size() && (is_roman_digit(text[pos]) || text[pos] == '|')) ++pos;
  if (pos > 0 && pos <= 4) {
    if (auto rest = after_mark(text, pos, true)) return {{HeadingStyle::roman, 1}, *rest};
  }
  // Recognition reads "III." as "Ш.", "II." as "П.", "IV." as "ТУ." or "1У.", "V." as "У.".
  for (std::string_view misread : kMisreadRomans) {
    if (!text.starts_with(misread)) continue;
    if (auto rest = after_mark(text, misread.size(), true)) {
      return {{HeadingStyle::roman, 1}, *rest};
    }
  }
  pos = 0;
  int depth = 0;
  while (pos < text.size() && is_ascii_digit(text[pos])) {
    const std::size_t digits = pos;
    while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
    if (pos - digits > 2) return {};
    ++depth;
    if (pos + 1 < text.size() && text[pos] == '.' && is_ascii_digit(text[pos + 1])) ++pos;
  }
  if (depth > 0) {
    if (auto rest = after_mark(text, pos, depth == 1))
      return {{HeadingStyle::arabic, depth}, *rest};
    return {};
  }
  // A capital letter alone ("А.", "Б)"); a small one is an abbreviation ("г. Бердск").
  std::size_t letter_end = 0;
  const char32_t first = next_char(text, letter_end);
  if (is_alphabetic(first) && begins_with_a_capital(text) && letter_end < text.size() &&
      (text[letter_end] == ')' || text[letter_end] == '.')) {
    if (auto rest = after_mark(text, letter_end, true)) return {{HeadingStyle::letter, 1}, *rest};
  }
  return {};
}

// `lower` without what stands in round brackets.
std::string without_brackets(std::string_view lower) {
  std::string out;
  int depth = 0;
  for (char c : lower) {
    if (c == '(') ++depth;
    if (depth == 0) out.push_back(c);
    if (c == ')' && depth > 0) --depth;
  }
  return out;
}

// True when the trimmed words of a line, without their numbering, may be a heading's or a
// title's: no value, no boxes, no question, no e-mail, no blanks to fill in, no organisation's
// name and no verb, at most `most_words` words, and, but for a `title` (which may name its year,
// its number and a programme in quotes), no quotes, no date and no number of three digits.
bool reads_as_a_caption(std::string_view words, std::string_view lower, int most_words,
                        bool title) {
  if (words.empty() || !begins_with_a_capital(words)) return false;
  for (std::size_t pos = 0; pos < words.size();) {
    const char32_t c = next_char(words, pos);
    // A title may name a programme in quotes ("Анкета заемщика по программе «Ипотека»").
    if (is_box_char(c) || (is_quote(c) && !title) || c == '?' || c == '@' || c == '_' || c == '|') {
      return false;
    }
  }
  if (!title) {
    // A heading may count ("за последние 5 лет", "менее 1 года"); an amount or a number is a value.
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
      if (matches_at(words, i, "DDD")) return false;
    }
    if (holds_a_date(lower)) return false;
  }
  // A note in brackets says how to fill the section in ("(заполняется при стаже менее 1 года)"):
  // its words are the note's, not the caption's.
  const std::string own = without_brackets(lower);
  const int count = word_count(own);
  return count >= 1 && count <= most_words && !holds_any_word(lower, kOrganisationForms) &&
         !holds_a_verb(own);
}

// The text of a line up to its first ':' and whether a value follows it on the line.
struct Labelled {
  std::string_view label;
  bool colon = false;
  bool valued = false;
};

Labelled split_label(std::string_view trimmed) {
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return {trimmed, false, false};
  return {trimmed.substr(0, colon), true, !trim_unicode_space(trimmed.substr(colon + 1)).empty()};
}

// True when the lower-case line is a signature row or a stamp's mark: a blank to sign followed by
// a name or more to write ("Генеральный директор ______ / Петров П.П. /"), a row of a signer's
// columns ("Должность Подпись ФИО"), "Подпись ..." or "М.П.".
bool reads_as_a_signature(std::string_view lower, const Labelled& labelled) {
  // "МП" alone is the stamp's place; "МП г. Твери «...»" begins a municipal enterprise's name.
  if (find_word(lower, "м.п") || find_word(lower, "м. п") || lower == "мп" ||
      lower.starts_with("подпись")) {
    return true;
  }
  if (find_word(lower, "подпись") && (find_word(lower, "фио") || find_word(lower, "ф.и.о"))) {
    return true;
  }
  const std::size_t blank = lower.find("___");
  if (blank == std::string_view::npos || labelled.colon) return false;
  const std::size_t after = lower.find_first_not_of('_', blank);
  if (after == std::string_view::npos) return false;
  const std::string_view rest = lower.substr(after);
  return rest.find('/') != std::string_view::npos ||
         std::any_of(rest.begin(), rest.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool reads_as_a_contact_label(std::string_view label) {
  const std::string_view trimmed = trim_unicode_space(label);
  if (equals_any(trimmed, kContactLabels)) return true;
  return trimmed.starts_with("тел.") || trimmed.starts_with("e-mail") ||
         trimmed.starts_with("email") || trimmed.starts_with("факс");
}

bool names_an_organisation(std::string_view label) {
  if (begins_with_an_organisations_name(label)) return true;
  return holds_any_word(label, kDetailWords) || label.find("к/с") != std::string_view::npos ||
         label.find("р/с") != std::string_view::npos;
}

// True when the lower-case `lower` begins as a section's own words do: one of kSectionStems or
// kCaptionStems, also after "о" or "об" ("О СЕБЕ", "О работе"), or addressing the reader ("Ваша
// занятость").
bool begins_a_caption(std::string_view lower) {
  if (starts_with_any(lower, kSectionStems) || starts_with_any(lower, kCaptionStems) ||
      starts_with_any(lower, kAddressingStems)) {
    return true;
  }
  const std::string_view first = leading_word(lower);
  if (first != "о" && first != "об") return false;
  const std::string_view rest = trim_unicode_space(lower.substr(first.size()));
  return rest.starts_with("себе") || starts_with_any(rest, kSectionStems) ||
         starts_with_any(rest, kCaptionStems);
}

HeadingKind heading_of(std::string_view trimmed, const Labelled& labelled, PersonRoles roles);

// A numbered heading that a line begins with before its section's first field, and the people it
// names.
struct InlineHeading {
  HeadingKind kind;
  PersonRoles roles;
};

// The heading of a numbered line that goes on with a field ("2. Сведения о супруге ФИО: …",
// "3. Сведения о работе Работодатель: …"), `labelled` being the line: the words before the
// field's label, the capitalised word nearest before its ':'; nullopt when they are no heading.
std::optional<InlineHeading> heading_before_a_field(const Labelled& labelled) {
  const std::string_view label = labelled.label;
  std::size_t pos = label.size();
  for (int words = 0; words < 3; ++words) {
    const std::size_t end = run_start_before(label, pos, is_unicode_space);
    const std::size_t start = run_start_before(
        label, end, [](char32_t c) { return is_alphabetic(c) || c == '.' || c == '-'; });
    if (start == end) return std::nullopt;
    if (begins_with_a_capital(label.substr(start))) {
      const std::string_view words_before = trim_unicode_space(label.substr(0, start));
      const Labelled unlabelled{words_before, false, false};
      const std::string lower = lower_case(words_before);
      const PersonRoles roles = roles_named(lower, false);
      const HeadingKind kind = heading_of(words_before, unlabelled, roles);
      if (kind.style == HeadingStyle::none) return std::nullopt;
      return InlineHeading{kind, roles};
    }
    pos = start;
  }
  return std::nullopt;
}

// The heading `trimmed` (its lower-cased `lower`) is, none when it is no heading.
HeadingKind heading_of(std::string_view trimmed, const Labelled& labelled, PersonRoles roles) {
  if (labelled.valued) return {};
  const Numbering numbering = read_numbering(trimmed);
  std::string_view words = trimmed.substr(numbering.rest);
  if (labelled.colon) words = trim_unicode_space(words.substr(0, words.rfind(':')));
  const std::string lower = lower_case(words);
  const bool numbered = numbering.kind.style != HeadingStyle::none;
  // A label waiting for its value on the next line ("Место работы:") is no heading; a section's
  // own words before a ':' are ("Сведения о супруге:").
  if (labelled.colon && !starts_with_any(lower, kSectionStems) && roles.empty()) {
    return {};
  }
  if (!numbered && !begins_a_caption(lower) && roles.empty()) return {};
  if (!reads_as_a_caption(words, lower, 10, false)) return {};
  if (!numbered && words.ends_with('.')) return {};
  if (numbered) return numbering.kind;
  return {in_capitals(words) ? HeadingStyle::capitals : HeadingStyle::words, 1};
}

// True when `lower` holds a run of five digits or more that no "№" announces: a document's number
// in a title follows its "№" ("ВЫПИСКА ПО СЧЕТУ № 40817..."), and a line of a passport's number
// ("Паспорт 66 12 347890") is no title.
bool holds_a_long_number(std::string_view lower) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (!is_ascii_digit(lower[i]) || (i > 0 && is_ascii_digit(lower[i - 1]))) continue;
    std::size_t end = i;
    while (end < lower.size() && is_ascii_digit(lower[end])) ++end;
    if (end - i < 5) continue;
    if (!trim_unicode_space(lower.substr(0, i)).ends_with("№")) return true;
  }
  return false;
}

bool reads_as_a_title(std::string_view trimmed, std::string_view lower, const Labelled& labelled) {
  if (labelled.valued) return false;
  // A title printed in two languages: its Russian half after a '/' ("MORTGAGE LOAN APPLICATION /
  // ЗАЯВЛЕНИЕ НА ИПОТЕЧНЫЙ КРЕДИТ").
  if (const std::size_t slash = trimmed.find(" / "); slash != std::string_view::npos) {
    const std::string_view half = trim_unicode_space(trimmed.substr(slash + 3));
    const std::string half_lower = lower_case(half);
    if (reads_as_a_title(half, half_lower, labelled)) return true;
  }
  if (!std::any_of(std::begin(kTitleStarts), std::end(kTitleStarts), [&](std::string_view start) {
        return begins_with_phrase(lower, start) ||
               (lower.starts_with(start) && lower.size() > start.size() &&
                lower[start.size()] == '-');
      })) {
    return false;
  }
  if (!reads_as_a_caption(trimmed, lower, 14, true) || holds_a_long_number(lower)) return false;
  // A title's word followed by a comma begins a field's label ("Паспорт, дата выдачи ...").
  const std::string_view first = leading_word(lower);
  if (lower.substr(first.size()).starts_with(",")) return false;
  return !(trimmed.ends_with('.') && word_count(lower) > 3);
}

// The prepositions a title's next line begins with ("О ДОХОДАХ И СУММАХ НАЛОГА", "ПО ФОРМЕ
// БАНКА", "НА ПОЛУЧЕНИЕ КРЕДИТА").
constexpr std::string_view kTitlePrepositions[] = {"о ", "об ", "по ", "на ", "для ", "с ", "со "};

// True when the first word of the lower-case `lower` ends as a person's role does in the genitive
// ("заемщика", "созаемщиков", "поручителя", "супруги", "клиента").
bool names_in_the_genitive(std::string_view lower) {
  const std::string_view word = leading_word(lower);
  for (std::string_view ending : {"а", "я", "и", "ов", "ей"}) {
    if (word.ends_with(ending)) return true;
  }
  return false;
}

// True when the line may go on with a title begun above it: "О ДОХОДАХ И СУММАХ НАЛОГА", "за
// 2025 год", "(форма 3-НДФЛ)", "по счету № 40817...".
bool may_continue_a_title(std::string_view trimmed, std::string_view lower,
                          const Labelled& labelled, HeadingKind heading) {
  if (trimmed.empty() || (labelled.valued && !lower.starts_with("за "))) return false;
  // The form's code in brackets goes on with a title ("РАБОТОДАТЕЛЕМ (форма СТД-Р)").
  if (lower.find("(форма") != std::string_view::npos ||
      lower.find("стд-") != std::string_view::npos ||
      lower.find("ндфл") != std::string_view::npos) {
    return true;
  }
  // A section's heading begins the form's first section ("СВЕДЕНИЯ О СУПРУГЕ", "СУПРУГ(А)",
  // "ЗАЕМЩИК"); the people a title names after its first word, in the genitive ("ЗАЕМЩИКА /
  // СОЗАЕМЩИКА"), go on with it.
  if (heading.style != HeadingStyle::none && !starts_with_any(lower, kTitlePrepositions) &&
      (heading.style != HeadingStyle::capitals || roles_named(lower, false).empty() ||
       starts_with_any(lower, kSectionStems) || !names_in_the_genitive(lower))) {
    return false;
  }
  if (word_count(lower) > 14 || holds_a_verb(lower)) return false;
  std::size_t pos = 0;
  const char32_t first = next_char(trimmed, pos);
  const bool lower_start = is_alphabetic(first) && !begins_with_a_capital(trimmed);
  return in_capitals(trimmed) || lower_start || first == '(' || lower.starts_with("№");
}

// The labels of a signers' block: a signer's position, name and the date signed.
constexpr std::string_view kSignerLabels[] = {"должность",
                                              "фио",
                                              "ф.и.о",
                                              "ф.и.о.",
                                              "подпись",
                                              "дата",
                                              "дата выдачи",
                                              "дата заполнения",
                                              "расшифровка подписи",
                                              "печать",
                                              "м.п."};

// How a signer's position begins on a line of its own.
constexpr std::string_view kSignerPositions[] = {"генеральный директор",
                                                 "исполнительный директор",
                                                 "директор",
                                                 "главный бухгалтер",
                                                 "бухгалтер",
                                                 "руководитель",
                                                 "начальник",
                                                 "заместитель",
                                                 "ведущий специалист",
                                                 "специалист",
                                                 "инспектор",
                                                 "менеджер",
                                                 "управляющий"};

// True when `lower` holds initials: a letter standing alone before a '.', then, after an optional
// blank, another such letter ("петров п.п.", "п. п. петров").
bool holds_initials(std::string_view lower) {
  std::u32string chars;
  for (std::size_t pos = 0; pos < lower.size();) chars.push_back(next_char(lower, pos));
  auto initial_at = [&](std::size_t i) {
    return i + 1 < chars.size() && is_alphabetic(chars[i]) && chars[i + 1] == '.' &&
           (i == 0 || !is_alphabetic(chars[i - 1]));
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!initial_at(i)) continue;
    std::size_t next = i + 2;
    if (next < chars.size() && chars[next] == ' ') ++next;
    if (initial_at(next)) return true;
  }
  return false;
}

// True when `lower` begins with a date written in digits, after a table's rules and a row's number,
// and goes on in words ("05.06.2026 | Зачисление ...", "| 2 | 01.03.2022 | Перевод |").
bool begins_with_a_date(std::string_view lower) {
  std::size_t pos =
      run_end_from(lower, 0, [](char32_t c) { return is_unicode_space(c) || c == '|'; });
  const std::size_t number = run_end_from(
      lower, pos, [](char32_t c) { return c < 0x80 && is_ascii_digit(static_cast<char>(c)); });
  if (number > pos && number - pos <= 3 && numeric_date_at(lower, pos) == 0) {
    pos = run_end_from(lower, number, [](char32_t c) {
      return is_unicode_space(c) || c == '|' || c == '.' || c == ')';
    });
  }
  const std::size_t date = numeric_date_at(lower, pos);
  if (date == 0) return false;
  // A date alone is a field's value on the line below its label ("Дата выдачи" / "10.12.2004").
  const std::string_view rest = lower.substr(pos + date);
  return run_end_from(rest, 0, [](char32_t c) { return !is_alphabetic(c); }) < rest.size();
}

// The words for a person that a form numbers when it lists several ("Застрахованное лицо № 2:",
// "Участник 2").
constexpr std::string_view kListedPersonStems[] = {"лиц",          "участник", "собственник",
                                                   "застрахованн", "созаемщ",  "поручител"};

// True when the lower-case `label` names a person listed after the first: one of
// kListedPersonStems followed by a number from 2 ("№ 2", "2").
bool names_a_second_person(std::string_view label) {
  for (std::string_view stem : kListedPersonStems) {
    for (auto at = find_word_start(label, stem); at; at = find_word_start(label, stem, *at + 1)) {
      std::size_t pos = run_end_from(label, *at, is_alphabetic);
      pos = run_end_from(label, pos, is_unicode_space);
      if (label.substr(pos).starts_with("№")) pos = run_end_from(label, pos + 3, is_unicode_space);
      if (pos < label.size() && label[pos] >= '2' && label[pos] <= '9' &&
          !digit_at(label, pos + 1)) {
        return true;
      }
    }
  }
  return false;
}

// The beginnings of an organisation's address, site or outgoing number on lines of its own.
constexpr std::string_view kAddressStarts[] = {"г.",
                                               "ул.",
                                               "пр.",
                                               "пр-т",
                                               "проспект",
                                               "www.",
                                               "исх.",
                                               "исх ",
                                               "юридический адрес",
                                               "фактический адрес",
                                               "почтовый адрес"};

// True when `lower` is an organisation's address (after a postcode of six digits or not), its
// site, or its outgoing number.
bool reads_as_an_address(std::string_view lower) {
  if (matches_at(lower, 0, "DDDDDD") && !digit_at(lower, 6)) return true;
  return starts_with_any(lower, kAddressStarts) || lower.find("www.") != std::string_view::npos;
}

// The most words of a label written without its ':'.
constexpr int kMostLabelWords = 3;

// The words `lower` begins with before its first digit, up to kMostLabelWords.
std::string leading_label(std::string_view lower) {
  const std::string_view before_digits = lower.substr(0, lower.find_first_of("0123456789"));
  std::size_t end = 0;
  int words = 0;
  for_each_word(before_digits, [&](std::string_view word) {
    end = static_cast<std::size_t>(word.data() - before_digits.data()) + word.size();
    return ++words == kMostLabelWords;
  });
  return std::string(before_digits.substr(0, end));
}

// True when the line may stand in a signers' block: a signature or a stamp's mark, an issuer's
// contact, a signer's position, name or date, labelled or on a line of its own.
bool reads_as_a_signers_line(const LayoutLine& line, const Labelled& labelled) {
  if (line.signature || line.issuer_label || line.contact_only) return true;
  if (labelled.colon) return equals_any(line.label, kSignerLabels);
  if (starts_with_any(line.lower, kSignerPositions) || holds_initials(line.lower)) return true;
  const std::size_t date = numeric_date_at(line.lower, 0);
  return date > 0 && trim_unicode_space(line.lower.substr(date)).size() <= 3;
}

// How a passport's registration stamp begins: its office's code and date are the stamp's, not the
// passport's.
constexpr std::string_view kRegistrationStamp[] = {"зарегистрирован", "место жительства",
                                                   "снят с регистрационного учета"};

// The labels of a passport's own pages, which a stamp's text does not hold.
constexpr std::string_view kPassportPageLabels[] = {"фамилия",        "имя",
                                                    "отчество",       "пол",
                                                    "дата рождения",  "место рождения",
                                                    "паспорт выдан",  "дата выдачи",
                                                    "личная подпись", "российская федерация"};

}  // namespace

bool names_an_issuer(std::string_view words) {
  return starts_with_any(words, kIssuerLabelStarts) || holds_any(words, kIssuerLabelParts) ||
         names_a_banks_staff(words);
}

bool mentions_an_issuer(std::string_view words) {
  return holds_any(words, kIssuerLabelParts) ||
         holds_word_starting_with(words, kIssuerLabelStarts) || names_a_banks_staff(words);
}

bool begins_with_an_organisations_name(std::string_view lower) {
  const std::string cyrillic =
      in_cyrillic_letters(lower.substr(0, std::min<std::size_t>(lower.size(), 24)));
  const std::string_view word = leading_word(cyrillic);
  if (equals_any(word, kOrganisationForms) || equals_any(word, kOrganisationNameStarts)) {
    return true;
  }
  return lower.starts_with("«") || lower.starts_with("\"");
}

std::string in_cyrillic_letters(std::string_view lower) {
  // Latin letters that look like Cyrillic ones, and the zero that looks like "о".
  constexpr std::string_view kLatin = "aceopxyk0";
  constexpr std::string_view kCyrillic[] = {"а", "с", "е", "о", "р", "х", "у", "к", "о"};
  std::string out;
  for (char c : lower) {
    const std::size_t at = kLatin.find(c);
    if (at == std::string_view::npos) {
      out.push_back(c);
    } else {
      out.append(kCyrillic[at]);
    }
  }
  return out;
}

LayoutLine read_layout_line(std::string_view text, std::size_t begin, std::size_t end) {
  LayoutLine line;
  line.begin = begin;
  line.end = end;
  const std::string_view trimmed = trim_unicode_space(text.substr(begin, end - begin));
  line.blank = trimmed.empty();
  if (line.blank) return line;
  line.lower = lower_case(trimmed);
  const Labelled labelled = split_label(trimmed);
  line.label = labelled.colon ? lower_case(trim_unicode_space(labelled.label)) : line.lower;
  line.valued = labelled.valued;
  line.colon = labelled.colon;
  line.label_roles = roles_named(line.label, labelled.colon);
  line.second_person = names_a_second_person(line.label);
  line.numbering = read_numbering(trimmed).kind;
  line.heading = heading_of(trimmed, labelled, line.label_roles);
  if (line.heading.style == HeadingStyle::none && labelled.valued &&
      line.numbering.style != HeadingStyle::none) {
    // "2. Сведения о супруге ФИО: ...": a numbered heading with its section's first field.
    if (const auto inline_heading = heading_before_a_field(labelled)) {
      line.heading = inline_heading->kind;
      line.label_roles = inline_heading->roles;
    }
  }
  line.title = reads_as_a_title(trimmed, line.lower, labelled);
  line.title_continues = may_continue_a_title(trimmed, line.lower, labelled, line.heading);
  line.signature = reads_as_a_signature(line.lower, labelled);
  line.issuer_label = names_an_issuer(line.label);
  line.contact_only = reads_as_a_contact_label(line.label);
  line.organisation = names_an_organisation(line.label);
  // A line without a ':' is labelled by its words before its first digit ("Паспорт 5213 226730",
  // "Дата рождения 14.12.1993"), up to a few.
  const std::string_view first_word = leading_word(line.lower);
  const std::string leading = leading_label(line.lower);
  auto labelled_by = [&](std::span<const std::string_view> stems) {
    return labelled.colon ? holds_word_starting_with(line.label, stems)
                          : holds_word_starting_with(leading, stems);
  };
  line.job_label = labelled_by(kJobStems);
  line.person_field = labelled_by(kPersonFieldStems) ||
                      holds_any_word(labelled.colon ? line.label : first_word, kPersonFieldWords);
  line.personal_data = labelled_by(kIdentityStems);
  line.capitals = in_capitals(trimmed);
  line.dated_row = begins_with_a_date(line.lower);
  line.address_like = reads_as_an_address(line.lower);
  line.footer_like = reads_as_a_signers_line(line, labelled);
  line.names_tax_agent = line.valued && line.label.starts_with("налоговый агент");
  line.registration_stamp = starts_with_any(line.lower, kRegistrationStamp);
  line.passport_page_label = starts_with_any(line.lower, kPassportPageLabels);
  line.names_organisation = line.heading.style != HeadingStyle::none &&
                            holds_word_starting_with(line.lower, kOrganisationHeadingStems);
  return line;
}

}  // namespace vellumark
