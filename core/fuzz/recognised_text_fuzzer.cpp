// Fuzz target: the card values found in a recognised text. The text comes from a broker's scan
// or PDF, so any bytes reach the rules, which read it by positions (the machine-readable lines by
// their layout, labels, lines and numbers). Every value must be UTF-8 of its key's shape, each key
// at most once and in the order the keys are tried, and a place of birth never a date.

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "ocr/labelled_values.h"
#include "ocr/ocr_fields.h"
#include "ocr/recognised_fields.h"
#include "ocr/text_patterns.h"

namespace vellumark {
namespace {

[[noreturn]] void stop(const std::string& why) {
  fprintf(stderr, "recognised_text_fuzzer: %s\n", why.c_str());
  abort();
}

// True when `value` has the shape of `pattern`: 'D' an ASCII digit, anything else itself.
bool shaped(std::string_view value, std::string_view pattern) {
  return value.size() == pattern.size() && matches_at(value, 0, pattern);
}

void check_value(std::string_view key, const std::string& value) {
  namespace field = recognised_field;
  const std::string said = std::string(key) + " \"" + value + "\"";
  if (value.empty() || !is_valid_utf8(value)) stop(said + " is no text");
  if (key == field::passport_series && !shaped(value, "DDDD DDDDDD")) stop(said);
  if (key == field::passport_code && !shaped(value, "DDD-DDD")) stop(said);
  if (key == field::snils && !shaped(value, "DDD-DDD-DDD DD")) stop(said);
  if (key == field::inn && !inn_check_digits_hold(value)) stop(said);
  if (key == field::passport_issue_date && numeric_date_at(value, 0) != value.size()) stop(said);
  if (key == field::birth_place && (value.size() < 3 || value.size() > kLongestLabelledValue ||
                                    holds_a_date(lower_case(value)))) {
    stop(said);
  }
}

void check(std::string_view text) {
  const std::vector<ExtractedField> fields = parse_ocr_fields(text);
  const auto& keys = recognised_field::all;
  auto last = keys.begin();
  for (const ExtractedField& field : fields) {
    const auto at = std::find(last, keys.end(), field.field_id);
    if (at == keys.end()) stop("key " + field.field_id + " unknown, repeated or out of order");
    last = at + 1;
    check_value(field.field_id, field.value);
  }
}

}  // namespace
}  // namespace vellumark

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumark::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
