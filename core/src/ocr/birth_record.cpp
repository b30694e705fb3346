#include "ocr/birth_record.h"

#include "ocr/text_patterns.h"

namespace vellumark {

bool records_a_birth(std::string_view lower) {
  for (std::string_view wording :
       {"свидетельство о рождении", "запись акта о рождении", "регистрации рождения"}) {
    if (lower.find(wording) != std::string_view::npos) return true;
  }
  // "родился(лась)", however the brackets are read.
  return find_word_start(lower, "родился").has_value();
}

}  // namespace vellumark
