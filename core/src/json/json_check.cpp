#include "json/json_check.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether some byte of `word` is zero. Exact for the word as a whole, which is all it is used for.
constexpr std::uint64_t zero_byte_bits(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighBits;
}

// Whether any of the eight bytes of `word` needs a look inside a string: a quote, a backslash, a
// control character, or a byte of a multi-byte sequence. Most text of a card passes eight bytes
// at a time this way.
constexpr bool has_special_byte(std::uint64_t word) {
  const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighBits;
  return ((word & kHighBits) | control | zero_byte_bits(word ^ (kOnes * '"')) |
          zero_byte_bits(word ^ (kOnes * '\\'))) != 0;
}

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One front-to-back pass over the text; every step returns false at the first fault.
class Checker {
 public:
  explicit Checker(std::string_view text)
      : text_(text), p_(text.data()), end_(text.data() + text.size()) {}

  bool run();

 private:
  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }
  bool key();
  bool string();
  bool escape();
  bool hex4(unsigned& code);
  bool literal(std::string_view word);
  bool digits();
  bool number();

  std::string_view text_;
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

bool Checker::string() {
  ++p_;  // the opening quote
  for (;;) {
    while (end_ - p_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p_, sizeof word);
      if (has_special_byte(word)) break;
      p_ += 8;
    }
    // Byte by byte up to the next run of plain text.
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c >= 0x20 && c < 0x80) {
        if (c == '"') {
          ++p_;
          return true;
        }
        if (c == '\\') {
          if (!escape()) return false;
          continue;
        }
        ++p_;
        if (c == ' ') break;  // words are short: look for a plain run again
        continue;
      }
      if (c < 0x20) return false;
      // Two-byte sequences (all of Cyrillic) are read here; longer ones by the common reading.
      if (c >= 0xC2 && c <= 0xDF) {
        do {
          if (end_ - p_ < 2 || (static_cast<unsigned char>(p_[1]) & 0xC0) != 0x80) return false;
          p_ += 2;
        } while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0xC2 &&
                 static_cast<unsigned char>(*p_) <= 0xDF);
        continue;
      }
      const Utf8Step step = utf8_step(text_, static_cast<std::size_t>(p_ - text_.data()));
      if (!step.valid) return false;
      p_ += step.length;
    }
  }
}

bool Checker::escape() {
  if (end_ - p_ < 2) return false;
  const char kind = p_[1];
  p_ += 2;
  switch (kind) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    case 'u': {
      unsigned code = 0;
      if (!hex4(code)) return false;
      if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low half without its high half
      if (code < 0xD800 || code > 0xDBFF) return true;
      // A high half stands only with an escaped low half right after it.
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(code)) return false;
      return code >= 0xDC00 && code <= 0xDFFF;
    }
    default:
      return false;
  }
}

bool Checker::hex4(unsigned& code) {
  if (end_ - p_ < 4) return false;
  code = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = *p_++;
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    code = code * 16 + digit;
  }
  return true;
}

bool Checker::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    return false;
  }
  p_ += word.size();
  return true;
}

// One or more decimal digits.
bool Checker::digits() {
  if (p_ == end_ || !is_ascii_digit(*p_)) return false;
  while (p_ != end_ && is_ascii_digit(*p_)) ++p_;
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
  if (p_ != end_ && *p_ == '-') ++p_;
  if (p_ == end_) return false;
  const char* integer = p_;
  if (*p_ == '0') {
    ++p_;
  } else if (!digits()) {
    return false;
  }
  const std::ptrdiff_t integer_digits = p_ - integer;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (!digits()) return false;
  }
  bool exponent = false;
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) return false;
    exponent = true;
  }
  // Without an exponent, fewer than 309 integer digits stay below the largest double.
  if (!exponent && integer_digits <= 308) return true;
  return finite_as_double(begin, p_);
}

}  // namespace

bool is_json_object_text(std::string_view text) { return Checker(text).run(); }

}  // namespace vellumark
