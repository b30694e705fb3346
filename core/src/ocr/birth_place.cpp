#include "ocr/birth_place.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/labelled_values.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kPlaceLabel = "место рождения";

// Words that begin a line of their own on a document with a place of birth: a line starting with
// one is the next label, not the place.
constexpr std::string_view kLabelWords[] = {"пол",   "имя",   "инн",   "код",   "дата",
                                            "место", "номер", "серия", "выдан", "адрес"};
constexpr std::string_view kLabelStems[] = {"фамили",      "отчеств",   "гражданств",
                                            "зарегистрир", "регистрац", "снилс",
                                            "страхов",     "личн",      "подпис"};

// The words of a date besides its numbers: the month's names and the year's "г.", "год", "года".
bool is_date_word(std::string_view word) {
  for (std::string_view year : {"г", "год", "года"}) {
    if (word == year) return true;
  }
  for (std::string_view month : {"январ", "феврал", "март", "апрел", "мая", "май", "июн", "июл",
                                 "август", "сентябр", "октябр", "ноябр", "декабр"}) {
    if (word.starts_with(month)) return true;
  }
  return false;
}

// True when the lower-case `value` is a date and nothing else: besides the date's words only
// digits, white space, the points, commas, slashes and dashes of a date and a label's ':' or '—'.
bool is_a_date_alone(std::string_view value) {
  if (!holds_a_date(value)) return false;
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t start = pos;
    const char32_t c = next_char(value, pos);
    if (is_alphabetic(c)) {
      const std::size_t end = run_end_from(value, pos, is_alphabetic);
      if (!is_date_word(value.substr(start, end - start))) return false;
      pos = end;
    } else if (!(c < 0x80 && is_ascii_digit(static_cast<char>(c))) && !is_unicode_space(c) &&
               c != '.' && c != ',' && c != '/' && c != '-' && c != ':' && c != 0x2014) {
      return false;
    }
  }
  return true;
}

// True when the lower-case `line` starts with a label of its own.
bool starts_with_a_label(std::string_view line) {
  const std::string_view word = leading_word(line);
  return equals_any(word, kLabelWords) || starts_with_any(word, kLabelStems);
}

// The place on the first line after the one holding byte `pos` that is not blank.
std::optional<std::string> place_on_a_later_line(std::string_view t, std::size_t pos) {
  for (std::size_t line = t.find('\n', pos); line != std::string_view::npos;
       line = t.find('\n', line + 1)) {
    const std::size_t begin = line + 1;
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    const std::string_view written = trim_unicode_space(t.substr(begin, end - begin));
    if (written.empty()) continue;
    // A line of a label and its value is the next field, not the place.
    if (written.find(':') != std::string_view::npos) return std::nullopt;
    auto value = value_of_line(t, begin);
    if (!value) return std::nullopt;
    const std::string lower = lower_case(*value);
    if (holds_a_date(lower) || starts_with_a_label(lower)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// `value` without the date it begins with and the separators after it ("03.04.1987, г. Псков"
// after "Дата и место рождения:"); all of it when it begins with none.
std::string_view after_a_leading_date(std::string_view value) {
  const std::size_t date = numeric_date_at(value, 0);
  if (date == 0) return value;
  std::size_t pos = date;
  const std::string_view rest = trim_unicode_space(value.substr(pos));
  // "22.07.1986 г. Тверь": the "г." may be the date's year or the city's, so where the place
  // begins is unsure; "года" is the date's own.
  if (rest.starts_with("г.") || rest.starts_with("г ")) return {};
  if (rest.starts_with("года")) pos = value.size() - rest.size() + std::string_view("года").size();
  return trim_unicode_space(value.substr(run_end_from(value, pos, [](char32_t c) {
    return is_unicode_space(c) || c == ',' || c == ';' || c == '-' || c == 0x2014;
  })));
}

// True when the label at byte `start` of `t` is the end of "Дата и место рождения".
bool after_date_and(std::string_view t, std::size_t start) {
  const std::string_view line = line_at(t, start);
  const std::size_t line_start = static_cast<std::size_t>(line.data() - t.data());
  const std::string before = lower_case(t.substr(line_start, start - line_start));
  return before.ends_with("дата и ");
}

// The place one place of a label ending at byte `end` gives: the value of its line when it holds
// no date, or what follows the date it begins with; for "дата и место рождения" followed by the
// date alone, the next line's place.
std::optional<std::string> place_at(std::string_view t, std::size_t end, bool date_and_place) {
  if (auto value = value_of_line(t, end)) {
    const std::string_view place = after_a_leading_date(*value);
    if (place.size() >= 3 && !holds_a_date(lower_case(place)) &&
        run_end_from(place, 0, [](char32_t c) { return !is_alphabetic(c); }) < place.size()) {
      return std::string(place);
    }
  }
  // "Дата и место рождения 22 июля 1986 года", or the label alone on its line as a passport
  // prints it: the place on the next line.
  const std::string_view rest = t.substr(end, std::min(t.find('\n', end), t.size()) - end);
  const std::string_view after_label =
      trim_unicode_space(rest.substr(run_end_from(rest, 0, [](char32_t c) {
        return is_unicode_space(c) || c == ':' || c == '-' || c == 0x2014;
      })));
  if (after_label.empty() || (date_and_place && is_a_date_alone(lower_case(rest)))) {
    return place_on_a_later_line(t, end);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_birth_place(std::string_view t) {
  for (std::string_view label : {kPlaceLabel, std::string_view("рождения в")}) {
    if (label_stands_too_often(t, label)) return std::nullopt;
    std::vector<std::string> places;
    for (auto place = find_label_place(t, label); place;
         place = find_label_place(t, label, place->end)) {
      const bool date_and_place = label == kPlaceLabel && after_date_and(t, place->start);
      if (auto value = place_at(t, place->end, date_and_place)) places.push_back(std::move(*value));
    }
    if (places.empty()) continue;
    // A document of two people (a marriage certificate names both spouses' places of birth) does
    // not say which one is the card's person's; one place written twice is one place.
    for (const std::string& place : places) {
      if (!same_value(place, places.front())) return std::nullopt;
    }
    return places.front();
  }
  return std::nullopt;
}

}  // namespace vellumark
