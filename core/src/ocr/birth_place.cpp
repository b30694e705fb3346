#include "ocr/birth_place.h"

#include <algorithm>
#include <initializer_list>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/labelled_values.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kPlaceLabel = "место рождения";
constexpr std::string_view kDateAndPlaceLabel = "дата и место рождения";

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
    if (trim_unicode_space(t.substr(begin, end - begin)).empty()) continue;
    auto value = value_of_line(t, begin);
    if (!value) return std::nullopt;
    const std::string lower = lower_case(*value);
    if (holds_a_date(lower) || starts_with_a_label(lower)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_birth_place(std::string_view t) {
  // A document of two people (a marriage certificate names both spouses' places of birth) does
  // not say which one is the card's person.
  if (auto first = find_label(t, kPlaceLabel); first && find_label(t.substr(*first), kPlaceLabel)) {
    return std::nullopt;
  }
  for (std::string_view label : {kPlaceLabel, std::string_view("рождения в")}) {
    auto end = find_label(t, label);
    if (!end) continue;
    auto value = value_of_line(t, *end);
    if (value && !holds_a_date(lower_case(*value))) return value;
    // "Дата и место рождения 22 июля 1986 года", the place on the next line.
    const std::string_view rest = t.substr(*end, std::min(t.find('\n', *end), t.size()) - *end);
    if (label == kPlaceLabel && find_label(t, kDateAndPlaceLabel) == end &&
        is_a_date_alone(lower_case(rest))) {
      if (auto place = place_on_a_later_line(t, *end)) return place;
    }
  }
  return std::nullopt;
}

}  // namespace vellumark
