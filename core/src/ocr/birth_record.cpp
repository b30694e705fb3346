#include "ocr/birth_record.h"

#include <algorithm>

#include "ocr/text_patterns.h"

namespace vellumark {

std::optional<std::size_t> birth_record_start(std::string_view text) {
  std::optional<std::size_t> first;
  auto take = [&](std::size_t at) { first = first ? std::min(*first, at) : at; };
  for (std::string_view wording :
       {"свидетельство о рождении", "запись акта о рождении", "регистрации рождения"}) {
    if (auto place = find_label_place(text, wording)) take(place->start);
  }
  // "родился(лась)", however the brackets are read: the word's start, no letter before it.
  for (auto place = find_label_place(text, "родился"); place;
       place = find_label_place(text, "родился", place->end)) {
    std::size_t before = place->start == 0 ? 0 : char_start_before(text, place->start);
    if (place->start == 0 || !is_alphabetic(next_char(text, before))) {
      take(place->start);
      break;
    }
  }
  if (!first) return std::nullopt;
  const std::string_view line = line_at(text, *first);
  return static_cast<std::size_t>(line.data() - text.data());
}

}  // namespace vellumark
