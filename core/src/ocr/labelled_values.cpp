#include "ocr/labelled_values.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/person_roles.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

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

// True for the characters skipped between a label and its value: blank, tab, '-', ':', '—' and
// the '|' a table's rule is read as.
bool is_label_gap(char32_t c) {
  return c == ' ' || c == '\t' || c == '-' || c == ':' || c == 0x2014 || c == '|';
}

// The column names of the heading row of a table (an employment record's, a work book's, a
// statement's, a questionnaire's table of jobs) and of a signature row ("Должность Подпись ФИО").
// A value is a heading row's when it starts with one of them as a whole word: one of the words,
// or one of the stems with a noun's ending ("Основание", "Сведения", "Причины", "Работодатель").
// A longer word of the same beginning ("кодировщик", "профессиональный") or a word joined to
// another by a hyphen ("Дата-аналитик", "Код-ревьюер") is a title, not a column's name.
constexpr std::string_view kHeadingWords[] = {"дата",      "даты",    "код",     "вид",
                                              "должность", "подпись", "подписи", "фио"};
constexpr std::string_view kHeadingStems[] = {
    "основани",  "сведени",  "наименовани", "номер",        "причин",     "подразделени",
    "структурн", "професси", "квалификаци", "специальност", "работодател"};
constexpr std::string_view kNounEndings[] = {"",  "а", "е",  "и",  "й",  "ы",
                                             "ь", "я", "ем", "ое", "ого"};
constexpr std::string_view kHeadingStarts[] = {"№", "п/п", "место работы", "место рождения"};

// True when the lower-case `word` is a column's name in one of its noun forms.
bool is_column_name(std::string_view word) {
  if (equals_any(word, kHeadingWords)) return true;
  return std::any_of(
      std::begin(kHeadingStems), std::end(kHeadingStems), [&](std::string_view stem) {
        return word.starts_with(stem) && equals_any(word.substr(stem.size()), kNounEndings);
      });
}

// True for the hyphens that join two words into one.
bool is_word_hyphen(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2011; }

// True when `value` starts the way a heading row's column names do: with a column's name as a
// whole word (not joined to the next by a hyphen), or with "№", "п/п", "место работы" or "место
// рождения".
bool begins_like_a_heading(std::string_view value) {
  const std::string lower = lower_case(value);
  if (starts_with_any(lower, kHeadingStarts)) return true;
  const std::string_view word = leading_word(lower);
  if (word.empty() || !is_column_name(word)) return false;
  std::size_t after = word.size();
  return after == lower.size() || !is_word_hyphen(next_char(lower, after));
}

// The labels of an organisation's tax and registration numbers, as whole words.
constexpr std::string_view kOrganisationNumbers[] = {
    "инн", "кпп", "огрн", "огрнип", "окпо", "оквэд", "рег", "регистрационный", "регномер"};

// True for the lower-case `word` when it labels an organisation's number.
bool is_organisation_number(std::string_view word) {
  return equals_any(word, kOrganisationNumbers);
}

// The words by which an employment record gives the grounds of a record, in their noun forms:
// an order ("Приказ от 10.01.2022 № 3-к", "приказом"), a directive, "Основание".
constexpr std::string_view kGroundsStems[] = {"приказ", "распоряжени", "основани"};
constexpr std::string_view kGroundsEndings[] = {"", "а", "е", "и", "у", "ом", "ы", "ем", "я"};

// True for the lower-case `word` when it is a grounds word in one of its forms.
bool is_grounds_word(std::string_view word) {
  return std::any_of(
      std::begin(kGroundsStems), std::end(kGroundsStems), [&](std::string_view stem) {
        return word.starts_with(stem) && equals_any(word.substr(stem.size()), kGroundsEndings);
      });
}

// How much of what follows a grounds word tells whether it begins the grounds.
constexpr std::size_t kGroundsLookAhead = 8;

// True when `rest`, what follows a grounds word, makes it a record's grounds: its
// date, number or what it says ("от 10.01.2022", "№ 15-к", "N 7", ": Приказ ..."). A grounds word
// alone is a name's word ("ООО Основание Плюс").
bool continues_as_grounds(std::string_view rest) {
  rest = rest.substr(run_end_from(rest, 0, is_unicode_space));
  const std::string lower = lower_case(rest.substr(0, kGroundsLookAhead));
  rest = lower;
  return rest.starts_with(":") || rest.starts_with("№") || rest.starts_with("n ") ||
         rest.starts_with("от ") || (!rest.empty() && is_ascii_digit(rest.front()));
}

// True for what may stand between a value and the word that ends it.
bool is_value_end_separator(char32_t c) {
  return is_unicode_space(c) || c == ',' || c == ';' || c == ':' || c == '(' || c == '/' ||
         c == '-' || c == 0x2013 || c == 0x2014;
}

// `line` before its first word outside quotes for which `ends(word, rest)` holds (the word
// lower-cased, and the rest of the line after it), without the separators before it (and a point,
// when `drop_point`); all of it when it holds none. A word in quotes is a name's ("ООО
// «Основание»").
template <class Ends>
std::string_view before_first_word(std::string_view line, Ends ends, bool drop_point) {
  QuoteTracker quotes;
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t next = pos;
    const char32_t c = next_char(line, next);
    if (!is_alphabetic(c)) {
      quotes.read(c);
      pos = next;
      continue;
    }
    const std::string_view word = leading_word(line.substr(pos));
    if (!quotes.inside() && ends(lower_case(word), line.substr(pos + word.size()))) {
      return line.substr(0, run_start_before(line, pos, [&](char32_t c) {
                           return is_value_end_separator(c) || (drop_point && c == '.');
                         }));
    }
    pos += word.size();
  }
  return line;
}

// The words that name a city after an organisation's name and a comma ("ООО «Вектор», г. Москва").
constexpr std::string_view kCityWords[] = {"г.", "гор.", "город "};

// `line` before a city named after a comma outside quotes; all of it when it names none. A city
// right after the organisation's form is its own name's ("МП г. Твери «Тверьводоканал»").
std::string_view before_its_city(std::string_view line) {
  QuoteTracker quotes;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t at = pos;
    const char32_t c = next_char(line, pos);
    quotes.read(c);
    if (c != ',' || quotes.inside()) continue;
    const std::string rest = lower_case(trim_unicode_space(line.substr(pos, 12)));
    if (starts_with_any(rest, kCityWords)) return trim_unicode_space(line.substr(0, at));
  }
  return line;
}

// `line` before its first label of an organisation's number, and before a city named after it,
// without the separators before them.
std::string_view before_organisation_numbers(std::string_view line) {
  line = before_first_word(
      line, [](const std::string& word, std::string_view) { return is_organisation_number(word); },
      false);
  return before_its_city(line);
}

// `line` before the grounds a record gives ("главный бухгалтер. Приказ от ..."), without the
// separators and the point before them.
std::string_view before_grounds(std::string_view line) {
  return before_first_word(
      line,
      [](const std::string& word, std::string_view rest) {
        return is_grounds_word(word) && continues_as_grounds(rest);
      },
      true);
}

// True when `value` holds a letter outside brackets: a form's hint in brackets, with blanks or
// the line to write on ("______ (полное наименование)"), is no value.
bool has_letter_outside_brackets(std::string_view value) {
  int depth = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const char32_t c = next_char(value, pos);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0 && is_alphabetic(c)) {
      return true;
    }
  }
  return false;
}

// The shortest run of '_' that is a blank to write on.
constexpr std::size_t kShortestBlank = 3;

// `line` before its first blank ("______"), or nullopt when the line is one to fill in: more to
// write or sign after the blank ("руководителя ______ / Петров П.П. /", "______ Подпись ______").
// A blank with nothing after it but its hint in brackets only ends the value.
std::optional<std::string_view> before_a_blank(std::string_view line) {
  const std::size_t blank = line.find(std::string(kShortestBlank, '_'));
  if (blank == std::string_view::npos) return line;
  const std::size_t after = line.find_first_not_of('_', blank);
  if (after != std::string_view::npos && has_letter_outside_brackets(line.substr(after))) {
    return std::nullopt;
  }
  return line.substr(0, blank);
}

// The end of the bracketed group that opens at byte `pos` of `line` and closes on it; `pos`
// itself when none does.
std::size_t bracketed_group_end(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '(') return pos;
  const std::size_t close = line.find(')', pos);
  return close == std::string_view::npos ? pos : close + 1;
}

// Past a label's English translation after a '/' ("Место рождения/Place of birth"): `pos`
// itself when none stands there.
std::size_t past_a_translation(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '/') return pos;
  const std::size_t end = run_end_from(line, pos + 1, [](char32_t c) {
    return (c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || c == ' ' || c == '.'));
  });
  return end > pos + 2 ? end : pos;
}

// Where the value begins on `line`, the rest of a label's line: past the separators and past the
// bracketed hints a form prints beside its labels ("Должность (полностью): инженер").
std::size_t past_separators_and_hints(std::string_view line) {
  for (std::size_t from = 0;;) {
    std::size_t next = bracketed_group_end(line, run_end_from(line, from, is_label_gap));
    next = past_a_translation(line, next);
    if (next == from) return from;
    from = next;
  }
}

// The most places of one label a text may hold: no document prints a label more often.
constexpr int kMostPlacesOfALabel = 100;

// True when `before`, a line's text before a label, is a heading row's columns between rules:
// it holds a '|' and a cell that is not blank, and each such cell begins like a column's name and
// holds no digit ("| № п/п | Дата | Сведения |", "| Место работы |"). A label there names a
// column.
bool heading_cells_before(std::string_view before) {
  if (before.find('|') == std::string_view::npos) return false;
  bool named = false;
  for (std::size_t begin = 0; begin <= before.size();) {
    const std::size_t end = std::min(before.find('|', begin), before.size());
    const std::string_view cell = trim_unicode_space(before.substr(begin, end - begin));
    if (!cell.empty()) {
      if (!begins_like_a_heading(cell) ||
          cell.find_first_of("0123456789") != std::string_view::npos) {
        return false;
      }
      named = true;
    }
    begin = end + 1;
  }
  return named;
}

// The people a form's labels may name as the one the form is about ("Место работы заемщика:",
// "Должность созаемщика:"): whichever of them the document is, its holder's lines keep these.
constexpr PersonRoles kFormSubjects = {PersonRole::borrower, PersonRole::applicant,
                                       PersonRole::co_borrower, PersonRole::guarantor};

// Words before a label that make it another's: an earlier job's ("Предыдущее место работы").
constexpr std::string_view kEarlierStems[] = {"предыдущ", "прежн", "бывш"};

// The most words that may continue a label into a longer one, another's, before its ':'.
constexpr int kMostContinuingWords = 2;

// The prepositions that begin the words qualifying a label ("в настоящее время", "по основному
// месту работы"), and the most such words before the label's own ':'.
constexpr std::string_view kPrepositions[] = {"в", "во", "на", "по", "с", "со", "за", "при", "у"};
constexpr int kMostQualifyingWords = 5;

// Words qualifying a label with a period of the past ("Место работы за последние 3 года:",
// "Должность ранее:"): what follows is a history of jobs, not the current one.
constexpr std::string_view kPeriodStems[] = {"последн", "период", "ранее", "прошл", "лет"};

// Where the value of the label standing at bytes [`start`, `end`) of `t` begins: just after it,
// or after the ':' that ends the words qualifying it ("Место работы в настоящее время:") or naming
// the borrower ("Место работы заемщика:"). nullopt
// when the label names a column of a heading row read with its rules, or is part of another's: an
// earlier job's ("Предыдущее место работы"), or one continued by a word or two up to its own ':'
// ("Должность руководителя:", "Место работы супруга:").
std::optional<std::size_t> value_start(std::string_view t, std::size_t start, std::size_t end) {
  const std::string_view line = line_at(t, start);
  const std::size_t line_start = static_cast<std::size_t>(line.data() - t.data());
  const std::string_view before = t.substr(line_start, start - line_start);
  if (heading_cells_before(before)) return std::nullopt;
  const std::size_t word_end = run_start_before(before, before.size(), is_unicode_space);
  const std::size_t word_start =
      run_start_before(before, word_end, [](char32_t c) { return is_alphabetic(c); });
  if (starts_with_any(lower_case(before.substr(word_start, word_end - word_start)),
                      kEarlierStems)) {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(end - line_start);
  std::size_t pos = run_end_from(rest, 0, is_unicode_space);
  const bool qualified = equals_any(lower_case(leading_word(rest.substr(pos))), kPrepositions);
  const int most = qualified ? kMostQualifyingWords : kMostContinuingWords;
  bool about_the_borrower = false;
  for (int words = 0; words < most; ++words) {
    // A number among the qualifying words counts a period ("за последние 3 года").
    pos = run_end_from(rest, pos, [](char32_t c) {
      return c < 0x80 && (is_ascii_digit(static_cast<char>(c)) || c == '-');
    });
    pos = run_end_from(rest, pos, is_unicode_space);
    const std::size_t word_end = run_end_from(rest, pos, is_alphabetic);
    if (word_end == pos) break;
    if (qualified && starts_with_any(lower_case(rest.substr(pos, word_end - pos)), kPeriodStems)) {
      return std::nullopt;
    }
    about_the_borrower =
        about_the_borrower ||
        roles_named(lower_case(rest.substr(pos, word_end - pos)), true).intersects(kFormSubjects);
    pos = run_end_from(rest, word_end, is_unicode_space);
    if (pos < rest.size() && rest[pos] == ':') {
      if (!qualified && !about_the_borrower) return std::nullopt;
      return end + pos + 1;
    }
  }
  return end;
}

// The number of places of `label` in `t`, counted up to one past `most`.
int places_of_label(std::string_view t, std::string_view label, int most) {
  int places = 0;
  for (auto place = find_label_place(t, label); place && places <= most;
       place = find_label_place(t, label, place->end)) {
    ++places;
  }
  return places;
}

// `value` lower-cased with its runs of white space made one blank, for comparing.
std::string comparable(std::string_view value) {
  const std::string lower = lower_case(value);
  std::string out;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    if (is_unicode_space(next_char(lower, pos))) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.append(lower, start, pos - start);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The labels a line holding two of a form's fields goes on with ("ООО «Ромашка» Должность:
// инженер"): the value ends before the next one.
constexpr std::string_view kFieldLabels[] = {"место работы", "должность", "работодатель",
                                             "место рождения", "наименование организации"};

// The byte of the first ':' of `value` outside quotes; its size when there is none.
std::size_t first_colon_outside_quotes(std::string_view value) {
  QuoteTracker quotes;
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t at = pos;
    const char32_t c = next_char(value, pos);
    quotes.read(c);
    if (c == ':' && !quotes.inside()) return at;
  }
  return value.size();
}

// The most words of the label of a form's next column.
constexpr int kMostNextLabelWords = 3;

// True for the characters of a label's word: letters, and the '.', '/' and '-' inside one
// ("з/п", "E-mail").
bool in_a_labels_word(char32_t c) { return is_alphabetic(c) || c == '.' || c == '/' || c == '-'; }

// Where the label of the next column begins in `value`, a line of a form whose columns were run
// together ("АО «Вектор» Стаж: 4 года", "инженер Дата приема: 02.02.2022"): the capitalised word
// nearest before the first ':' outside quotes, among the three words before it; the value's end
// when there is none, or when that word begins the value.
std::size_t next_columns_label(std::string_view value) {
  const std::size_t colon = first_colon_outside_quotes(value);
  if (colon == value.size()) return colon;
  std::size_t pos = colon;
  for (int words = 0; words < kMostNextLabelWords; ++words) {
    const std::size_t end = run_start_before(value, pos, is_unicode_space);
    const std::size_t start = run_start_before(value, end, in_a_labels_word);
    if (start == end) break;
    if (begins_with_a_capital(value.substr(start, end - start))) {
      return start == 0 ? value.size() : start;
    }
    pos = start;
  }
  return value.size();
}

// `value` before the first of kFieldLabels that stands in it as words of their own followed by
// ':', without the separators before it.
std::string_view before_another_label(std::string_view value) {
  if (value.empty()) return value;
  std::size_t cut = value.size();
  for (std::string_view label : kFieldLabels) {
    // A label at the value's start is its own word ("Место работы Должность: ..." is no value).
    for (auto place = find_label_place(value, label, after_char(value, 0));
         place && place->start < cut; place = find_label_place(value, label, place->end)) {
      std::size_t before = char_start_before(value, place->start);
      const bool word_start = !is_alphabetic(next_char(value, before));
      const std::size_t after = run_end_from(value, place->end, is_unicode_space);
      if (word_start && after < value.size() && value[after] == ':') {
        cut = place->start;
        break;
      }
    }
  }
  cut = std::min(cut, next_columns_label(value));
  return trim_unicode_space(value.substr(0, run_start_before(value, cut, is_value_end_separator)));
}

// The words of a signature row, written as the row prints them: a value holding one is the row's
// text run together, its blanks dropped ("Главный бухгалтер Подпись ФИО"). "на подпись" in a
// position's words is written small.
constexpr std::string_view kFormWords[] = {"Подпись", "Подписи", "ПОДПИСЬ", "ФИО",
                                           "Ф.И.О.",  "М.П.",    "МП"};

bool holds_form_words(std::string_view value) {
  return std::any_of(std::begin(kFormWords), std::end(kFormWords), [&](std::string_view word) {
    const auto at = find_word(value, word);
    if (!at) return false;
    // "МП" begins a municipal enterprise's name ("МП г. Твери «Тверьводоканал»"); a stamp's mark
    // ends the row it stands in.
    return word != "МП" || trim_unicode_space(value.substr(*at + word.size())).empty();
  });
}

// True when the word just before byte `pos` of its line is a preposition: the label is a word of
// prose ("Принят на должность", "в должности").
bool after_a_preposition(std::string_view t, std::size_t pos) {
  const std::size_t word_end =
      run_start_before(t, pos, [](char32_t c) { return c == ' ' || c == '\t'; });
  const std::size_t word_start =
      run_start_before(t, word_end, [](char32_t c) { return is_alphabetic(c); });
  return word_end > word_start &&
         equals_any(lower_case(t.substr(word_start, word_end - word_start)), kPrepositions);
}

// True when `line` holds several of a form's fields, each after its label and ':' ("Место
// работы: ООО «Ладога», должность: инженер, приём по конкурсу"): each value ends at a comma.
bool holds_several_fields(std::string_view line) {
  int fields = 0;
  for (std::string_view label : kFieldLabels) {
    for (auto place = find_label_place(line, label); place;
         place = find_label_place(line, label, place->end)) {
      const std::size_t after = run_end_from(line, place->end, is_unicode_space);
      if (after < line.size() && line[after] == ':') ++fields;
    }
  }
  return fields >= 2;
}

// The words that introduce the date a table's next column gives after a value ("проектировщик от
// 27.08.2018", "инженер с 01.09.2021").
constexpr std::string_view kDateWords[] = {"от", "с", "со", "по", "до"};

// `value` before a date written in digits that follows it (the next column's, or the job's
// dates), without the word that introduces it and the separators before; all of it when it holds
// none, or when it begins with one (a place of birth after its date is read elsewhere).
std::string_view before_a_columns_date(std::string_view value) {
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (!is_ascii_digit(value[i]) || is_ascii_digit(value[i - 1])) continue;
    if (numeric_date_at(value, i) == 0) continue;
    std::size_t cut = run_start_before(value, i, is_value_end_separator);
    const std::size_t word = run_start_before(value, cut, is_alphabetic);
    if (word < cut && equals_any(lower_case(value.substr(word, cut - word)), kDateWords)) {
      cut = word;
    }
    return trim_unicode_space(
        value.substr(0, run_start_before(value, cut, is_value_end_separator)));
  }
  return value;
}

// True when the bracketed `group` names a period by its years ("(2019-2022)", "(с 2022)",
// "(2019 - н.в.)").
bool names_a_period(std::string_view group) {
  for (std::size_t i = 0; i + 4 <= group.size(); ++i) {
    if ((i == 0 || !is_ascii_digit(group[i - 1])) && matches_at(group, i, "DDDD") &&
        !digit_at(group, i + 4) && (group.substr(i, 2) == "19" || group.substr(i, 2) == "20")) {
      return true;
    }
  }
  return false;
}

// `value` without a period in brackets that ends it ("ООО «Ладога» (с 2019 г.)"); nullopt when a
// period is followed by more (a history of jobs: "ООО «Ладога» (2019-2022), АО «...» (с
// 2022)"), which names no one job.
std::optional<std::string_view> without_a_periods_tail(std::string_view value) {
  for (std::size_t open = value.find('('); open != std::string_view::npos;
       open = value.find('(', open + 1)) {
    const std::size_t close = value.find(')', open);
    if (close == std::string_view::npos) break;
    if (!names_a_period(value.substr(open, close - open))) continue;
    if (!trim_unicode_space(value.substr(close + 1)).empty()) return std::nullopt;
    return trim_unicode_space(value.substr(0, open));
  }
  return value;
}

// The fewest letters of a word before a full stop that ends a sentence; a shorter one is an
// abbreviation ("обл.", "д.", "И.И.") whose point belongs to it.
constexpr std::size_t kShortestSentenceWord = 5;

// `value` without the full stop of the sentence it ended ("ООО «Вектор».", "инженер.").
std::string_view without_a_sentences_stop(std::string_view value) {
  if (!value.ends_with('.') || value.ends_with("..")) return value;
  const std::string_view before = value.substr(0, value.size() - 1);
  const std::size_t word = run_start_before(before, before.size(), is_alphabetic);
  std::size_t letters = 0;
  for (std::size_t pos = word; pos < before.size(); ++letters) next_char(before, pos);
  const bool after_a_name =
      before.ends_with("»") || before.ends_with("\"") || before.ends_with(")");
  // A capitalised word of three letters and more is a name ("г. Тула."), not an abbreviation; one
  // in capitals may be either ("СВЕРДЛОВСКОЙ ОБЛ.").
  const std::string_view last = before.substr(word);
  const std::string_view rest_letters = last.substr(std::min(after_char(last, 0), last.size()));
  const bool capitalised =
      letters >= 3 && begins_with_a_capital(last) && lower_case(rest_letters) == rest_letters;
  if (letters < kShortestSentenceWord && !after_a_name && !capitalised) return value;
  return trim_unicode_space(before);
}

// The most blank lines between a label and its value on a line below it.
constexpr int kMostBlankLinesBelow = 2;

// Words that begin a section's heading, never a value.
constexpr std::string_view kSectionStarts[] = {"сведения", "данные", "информация", "раздел"};

// True when the letters of `line` are capitals, two at least ("ТРУДОВАЯ ДЕЯТЕЛЬНОСТЬ").
bool written_in_capitals(std::string_view line) {
  int capitals = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    if (!is_alphabetic(next_char(line, pos))) continue;
    const std::string_view letter = line.substr(start, pos - start);
    if (lower_case(letter) == letter) return false;
    ++capitals;
  }
  return capitals >= 2;
}

// Where the value of a label that ends its line (at `line_end`) begins on a line below: the next
// line that is not blank, when it is no label's line (no ':' outside quotes), no section's
// heading, and not a line of capitals but an organisation's name in quotes.
std::optional<std::size_t> value_line_below(std::string_view t, std::size_t line_end) {
  std::size_t begin = line_end;
  for (int blank = 0; blank <= kMostBlankLinesBelow && begin < t.size(); ++blank) {
    ++begin;
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    const std::string_view line = trim_unicode_space(t.substr(begin, end - begin));
    if (line.empty()) {
      begin = end;
      continue;
    }
    if (first_colon_outside_quotes(line) < line.size()) return std::nullopt;
    if (starts_with_any(lower_case(leading_word(line)), kSectionStarts)) return std::nullopt;
    const bool quoted =
        line.find("«") != std::string_view::npos || line.find('"') != std::string_view::npos;
    if (written_in_capitals(line) && !quoted) return std::nullopt;
    return static_cast<std::size_t>(line.data() - t.data());
  }
  return std::nullopt;
}

// True when a ':' follows byte `end` after blanks: a label of a record's own ("Принята на
// должность: бухгалтер"), not a word of prose.
bool colon_follows(std::string_view t, std::size_t end) {
  const std::size_t after = run_end_from(t, end, [](char32_t c) { return c == ' ' || c == '\t'; });
  return after < t.size() && t[after] == ':';
}

// The next line after the LF at `line_end`, trimmed, when it may go on with the line above: it
// begins with a small letter and holds none of `refused`.
std::optional<std::string_view> line_going_on(std::string_view t, std::size_t line_end,
                                              std::string_view refused) {
  if (line_end >= t.size()) return std::nullopt;
  const std::size_t begin = line_end + 1;
  const std::size_t end = std::min(t.find('\n', begin), t.size());
  const std::string_view next = trim_unicode_space(t.substr(begin, end - begin));
  if (next.find_first_of(refused) != std::string_view::npos || !begins_with_a_small_letter(next)) {
    return std::nullopt;
  }
  return next;
}

// The next line after the LF at `line_end`, trimmed, when it goes on with a word broken on the
// line above: it begins with a small letter and is no field of its own (no ':').
std::optional<std::string_view> rest_of_a_broken_word(std::string_view t, std::size_t line_end) {
  return line_going_on(t, line_end, ":");
}

// The blanks that set a form's columns apart on a line read across them.
constexpr std::string_view kColumnGap = "    ";

// `value` with each run of blanks inside made one blank, as a scan doubles them ("ООО  «Вектор»").
std::string with_single_blanks(std::string_view value) {
  std::string out;
  for (char c : value) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

// The most words of a value's rest on the next line.
constexpr int kMostWrappedWords = 5;

// The next line after the LF at `line_end` when it goes on with a value that filled its line: a
// few words that begin small and hold no digit, no ':' and no point ("кадрового
// делопроизводства"); an address ("г. Москва, ул. ...") or a field of its own is none.
std::optional<std::string_view> rest_of_a_wrapped_value(std::string_view t, std::size_t line_end) {
  const auto next = line_going_on(t, line_end, "0123456789:.|_");
  if (!next || word_count(*next) > kMostWrappedWords) return std::nullopt;
  return next;
}

// What a label's place holds: a value, none, or a value that cannot be taken (too long).
struct LineValue {
  std::optional<std::string> value;
  bool untakeable = false;
};

LineValue read_value_of_line(std::string_view t, std::size_t from, ValueReach reach) {
  std::size_t line_end = std::min(t.find('\n', from), t.size());
  from += past_separators_and_hints(t.substr(from, line_end - from));
  // A form read row by row puts a label's value on the line below it.
  if (trim_unicode_space(t.substr(from, line_end - from)).empty()) {
    const auto below = value_line_below(t, line_end);
    if (!below) return {};
    from = *below;
    line_end = std::min(t.find('\n', from), t.size());
  }
  // A comma right after the label continues the label's own phrase ("Наименование организации,
  // выдавшей паспорт"): what follows names something else.
  if (from < t.size() && t[from] == ',') return {};
  std::string_view line = t.substr(from, line_end - from);
  if (line_end < t.size() && line.ends_with('\r')) line.remove_suffix(1);
  // A table read with its rules, or with its columns set apart by a wide gap, ends the column at
  // the next one.
  line = line.substr(0, line.find('|'));
  line = line.substr(0, std::min(line.find(kColumnGap), line.size()));
  // Only an employment record gives a job's grounds after it, and there the value ends before
  // them; anywhere else a value running into an order's grounds is not of its kind, and cutting
  // it would guess where the value ends.
  const std::string_view before_its_grounds = before_grounds(line);
  if (reach == ValueReach::record_job || reach == ValueReach::record_organisation) {
    line = before_its_grounds;
  } else if (before_its_grounds.size() < line.size()) {
    return {std::nullopt, true};
  }
  if (reach == ValueReach::organisation || reach == ValueReach::record_organisation) {
    line = before_organisation_numbers(line);
  }
  const auto filled = before_a_blank(line);
  if (!filled) return {};
  std::string_view value = before_another_label(trim_space_and_colons(trim_unicode_space(*filled)));
  if (holds_several_fields(line_at(t, from))) value = before_first_comma(value);
  // A value begins with what it names, not a '/' of a label's other language ("/Place of
  // birth").
  if (value.size() <= 2 || !has_letter_outside_brackets(value) || value.starts_with('/')) return {};
  value = trim_unicode_space(value.substr(0, value.find('\r')));
  value = before_a_columns_date(value);
  const auto without_history = without_a_periods_tail(value);
  if (!without_history) return {std::nullopt, true};
  value = without_a_sentences_stop(*without_history);
  if (value.size() < 3 || begins_like_a_heading(value) || holds_form_words(value)) return {};
  std::string whole = with_single_blanks(value);
  // A word broken at the line's end goes on at the next line's start ("бухгалтер по расчету
  // заработ-" / "ной платы"); a value cut in a word is none. A position that fills its line may go
  // on on the next ("ведущий специалист отдела" / "кадрового делопроизводства").
  const std::string_view written = trim_unicode_space(line);
  const std::string_view whole_line = trim_unicode_space(t.substr(from, line_end - from));
  const char* value_end = value.data() + value.size();
  if (ends_in_a_broken_word(written) && value_end + 1 == written.data() + written.size()) {
    const auto rest = rest_of_a_broken_word(t, line_end);
    if (!rest) return {};
    whole += *rest;
  } else if (reach == ValueReach::line && value_end == whole_line.data() + whole_line.size()) {
    if (const auto rest = rest_of_a_wrapped_value(t, line_end)) {
      whole += ' ';
      whole += with_single_blanks(*rest);
    }
  }
  if (whole.size() > kLongestLabelledValue) return {std::nullopt, true};
  return {std::move(whole), false};
}

}  // namespace

bool label_stands_too_often(std::string_view t, std::string_view label) {
  return places_of_label(t, label, kMostPlacesOfALabel) > kMostPlacesOfALabel;
}

std::optional<std::string> value_of_line(std::string_view t, std::size_t from, ValueReach reach) {
  return read_value_of_line(t, from, reach).value;
}

std::vector<PlaceValue> labelled_values(std::string_view t,
                                        std::span<const std::string_view> labels,
                                        ValueReach reach) {
  for (std::string_view label : labels) {
    if (label_stands_too_often(t, label)) return {};
    std::vector<PlaceValue> values;
    for (auto place = find_label_place(t, label); place;
         place = find_label_place(t, label, place->end)) {
      const auto start = value_start(t, place->start, place->end);
      if (!start) continue;
      LineValue read = read_value_of_line(t, *start, reach);
      // Prose names a job in another case ("принят на должность заместителя директора"): the
      // place names one, but no value of the card's form can be taken from it.
      if (read.value && after_a_preposition(t, place->start) && !colon_follows(t, place->end)) {
        read = {std::nullopt, true};
      }
      if (read.value || read.untakeable) values.push_back(std::move(read.value));
    }
    if (!values.empty()) return values;
  }
  return {};
}

std::optional<std::string> labelled_value(std::string_view t,
                                          std::span<const std::string_view> labels,
                                          ValueReach reach) {
  std::vector<PlaceValue> values = labelled_values(t, labels, reach);
  if (values.empty()) return std::nullopt;
  return std::move(values.front());
}

std::string_view before_first_comma(std::string_view value) {
  QuoteTracker quotes;
  int brackets = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t at = pos;
    const char32_t c = next_char(value, pos);
    quotes.read(c);
    if (c == '(') ++brackets;
    if (c == ')' && brackets > 0) --brackets;
    if (c == ',' && brackets == 0 && !quotes.inside()) {
      return trim_unicode_space(value.substr(0, at));
    }
  }
  return value;
}

bool same_value(std::string_view a, std::string_view b) { return comparable(a) == comparable(b); }

std::optional<std::string> agreed_value(const std::vector<PlaceValue>& values) {
  if (values.empty() || !values.front()) return std::nullopt;
  for (const PlaceValue& value : values) {
    if (!value || !same_value(*value, *values.front())) return std::nullopt;
  }
  return values.front();
}

}  // namespace vellumark
