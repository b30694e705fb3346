#pragma once
// The forms in which the recognition gives a passport's numbers, however the page printed them
// ("45 18 № 123456", "4518123456", the machine-readable zone): the series' four digits, one blank
// and the number's six digits ("4518 123456"); the department code's two triples with a dash
// ("770-001"). The card keeps the series and number as the passport prints them, "45 18 123456":
// the page's rules for both (app/src/lib/catalogue/fieldFormat.ts) read these forms and tell when
// two texts name one passport. The cases of core/tests/ocr/passport_numbers.json, which the tests
// of both sides read, hold the two sides' forms together.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark {

inline constexpr std::size_t kPassportSeriesDigits = 4;
inline constexpr std::size_t kPassportNumberDigits = 6;

// The series and number in the recognition's form, from the series' four digits and the
// number's six.
inline std::string passport_number_text(std::string_view series, std::string_view number) {
  return std::string(series) + " " + std::string(number);
}

// The department code in the recognition's form, from its two triples of digits.
inline std::string passport_code_text(std::string_view first, std::string_view second) {
  return std::string(first) + "-" + std::string(second);
}

}  // namespace vellumark
