#include "json/json_check.h"

#include <charconv>
#include <string>
#include <system_error>

#include "base/text.h"
#include "json/text_scan.h"

namespace vellumark {
namespace {

// One front-to-back pass over the text; every step returns false at the first fault.
class Checker {
 public:
  explicit Checker(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool run();

 private:
  void skip_space() { p_ = json_scan::skip_space(p_, end_); }
  // Moves past what a shared scan read; false at its fault.
  bool take(const json_scan::Scan& scan) {
    p_ = scan.at;
    return scan.ok();
  }
  bool key();
  bool string() {
    json_scan::DiscardContent nothing;
    return take(json_scan::scan_string(p_, end_, nothing));
  }
  bool literal(std::string_view word) { return take(json_scan::scan_literal(p_, end_, word)); }
  bool number();

  const char* p_;
  const char* end_;
};

bool Checker::run() {
  skip_space();
  if (p_ == end_ || *p_ != '{') return false;
  // The containers entered and not yet closed, '{' or '[', innermost last. A card nests a few
  // levels, which the string keeps without allocating.
  std::string open;
  for (;;) {
    // A value starts here.
    skip_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == '}') {
          ++p_;
          break;
        }
        open.push_back('{');
        if (!key()) return false;
        continue;
      case '[':
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == ']') {
          ++p_;
          break;
        }
        open.push_back('[');
        continue;
      case '"':
        if (!string()) return false;
        break;
      case 't':
        if (!literal("true")) return false;
        break;
      case 'f':
        if (!literal("false")) return false;
        break;
      case 'n':
        if (!literal("null")) return false;
        break;
      default:
        if (!number()) return false;
        break;
    }
    // A value has ended: close the containers it ends, then go on to the next member or element.
    for (;;) {
      skip_space();
      if (open.empty()) return p_ == end_;
      if (p_ == end_) return false;
      const char c = *p_++;
      if (c == ',') {
        if (open.back() == '{' && !key()) return false;
        break;
      }
      if (c != (open.back() == '{' ? '}' : ']')) return false;
      open.pop_back();
    }
  }
}

// A member's key and its colon; the cursor is left before the member's value.
bool Checker::key() {
  skip_space();
  if (p_ == end_ || *p_ != '"' || !string()) return false;
  skip_space();
  if (p_ == end_ || *p_ != ':') return false;
  ++p_;
  return true;
}

// Whether the number text [begin, end), already known to follow the grammar, is finite as a
// double. The core's reader refuses a number too large for a double; one too small becomes zero
// and stands.
bool finite_as_double(const char* begin, const char* end) {
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc::result_out_of_range) return true;
  // Out of range either way: the power of ten of the first significant digit tells which.
  const char* p = begin;
  if (*p == '-') ++p;
  long magnitude = 0;
  if (*p != '0') {
    const char* digits = p;
    while (p != end && is_ascii_digit(*p)) ++p;
    magnitude = (p - digits) - 1;
  } else {
    ++p;
    if (p != end && *p == '.') ++p;
    long zeros = 0;
    while (p != end && *p == '0') ++p, ++zeros;
    magnitude = -zeros - 1;
  }
  while (p != end && *p != 'e' && *p != 'E') ++p;
  long exponent = 0;
  if (p != end) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p != end && exponent < 1'000'000'000; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

bool Checker::number() {
  const char* begin = p_;
  const json_scan::NumberScan number = json_scan::scan_number(p_, end_);
  if (!take(number.scan)) return false;
  // Without an exponent, fewer than 309 integer digits stay below the largest double.
  if (!number.exponent && number.integer_digits <= 308) return true;
  return finite_as_double(begin, p_);
}

}  // namespace

bool is_json_object_text(std::string_view text) { return Checker(text).run(); }

}  // namespace vellumark
