#pragma once
// The scanning of JSON text that the ordered reader (json/text_reader.h) and the validity check
// (json/json_check.h) share: white space, strings with their escapes and their UTF-8, the
// literals and the number grammar. Each scanner works on a range of bytes, builds nothing unless
// it is handed a sink, and allocates nothing. A fault comes back as its kind and the byte it is
// told at: the reader turns that into its message and position, the check into a plain no.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vellumark::json_scan {

// Why a scan stopped short.
enum class Fault : std::uint8_t {
  none,
  eof_value,               // the text ends inside a literal or a number
  eof_string,              // the text ends inside a string
  control_character,       // a raw byte below 0x20 inside a string
  invalid_code_point,      // broken UTF-8, or an escaped low surrogate without its high half
  lone_leading_surrogate,  // an escaped high surrogate not followed by an escaped low one
  invalid_escape,          // a backslash before no known escape, or a \u without four hex digits
  invalid_number,          // a number off the grammar
  expected_ident,          // a literal misspelt
};

// Where a scan ended: on success the first byte after what it read, on a fault the byte the fault
// is told at (`end` when the text ends too soon).
struct Scan {
  Fault fault = Fault::none;
  const char* at = nullptr;
  bool ok() const { return fault == Fault::none; }
};

// The first byte from `p` on that is not JSON white space (space, tab, line feed, carriage
// return), or `end`.
inline const char* skip_space(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  return p;
}

// A string's content as a scan hands it over: `bytes` for bytes that stand in the value as they
// are in the text (plain characters and whole UTF-8 sequences), `code_point` for the character of
// an escape. The check's sink keeps nothing.
struct DiscardContent {
  void bytes(const char*, const char*) {}
  void code_point(char32_t) {}
};

// The reader's sink: appends the content to a string.
struct AppendContent {
  std::string& out;
  void bytes(const char* begin, const char* end) { out.append(begin, end); }
  void code_point(char32_t c) { append_utf8(out, c); }
};

namespace detail {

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

// Whether a well-formed two-byte UTF-8 sequence starts at `p`.
inline bool is_two_byte_sequence(const char* p, const char* end) {
  return end - p >= 2 && static_cast<unsigned char>(p[0]) >= 0xC2 &&
         static_cast<unsigned char>(p[0]) <= 0xDF &&
         (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80;
}

// Four hex digits from `p` into `code`.
inline Scan scan_hex4(const char* p, const char* end, unsigned& code) {
  code = 0;
  for (int i = 0; i < 4; ++i, ++p) {
    if (p == end) return {Fault::eof_string, end};
    const int digit = hex_digit_value(*p);
    if (digit < 0) return {Fault::invalid_escape, p};
    code = code * 16 + static_cast<unsigned>(digit);
  }
  return {Fault::none, p};
}

// The escape whose backslash is at `p`; its character goes to `sink`. Surrogate escapes stand
// only in pairs, a high half followed at once by an escaped low half.
template <class Sink>
Scan scan_escape(const char* p, const char* end, Sink& sink) {
  const char* const backslash = p++;
  if (p == end) return {Fault::eof_string, end};
  const char kind = *p;
  char plain = 0;
  switch (kind) {
    case '"':
    case '\\':
    case '/':
      plain = kind;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      break;
    default:
      return {Fault::invalid_escape, p};
  }
  ++p;
  if (kind != 'u') {
    sink.code_point(static_cast<unsigned char>(plain));
    return {Fault::none, p};
  }
  unsigned code = 0;
  Scan hex = scan_hex4(p, end, code);
  if (!hex.ok()) return hex;
  p = hex.at;
  if (code >= 0xDC00 && code <= 0xDFFF) return {Fault::invalid_code_point, backslash};
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') {
      return {p == end ? Fault::eof_string : Fault::lone_leading_surrogate, p};
    }
    unsigned second = 0;
    hex = scan_hex4(p + 2, end, second);
    if (!hex.ok()) return hex;
    p = hex.at;
    // Whatever the second escape holds, the first one is left without its partner.
    if (second < 0xDC00 || second > 0xDFFF) return {Fault::lone_leading_surrogate, p - 1};
    code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
  }
  sink.code_point(code);
  return {Fault::none, p};
}

}  // namespace detail

// The string whose opening quote is at `p`, up to and past its closing quote; its content goes to
// `sink`. Well-formed UTF-8 only (no over-long forms, no surrogates, nothing above U+10FFFF: a
// broken sequence is told at the first byte that does not fit it), no raw control characters, the
// standard escapes only, surrogate escapes in pairs.
template <class Sink>
Scan scan_string(const char* p, const char* end, Sink& sink) {
  ++p;                  // the opening quote
  const char* run = p;  // the content since the last escape, handed over as it stands
  for (;;) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (detail::has_special_byte(word)) break;
      p += 8;
    }
    // Byte by byte up to the next run of plain text.
    for (;;) {
      if (p == end) return {Fault::eof_string, end};
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c < 0x80) {
        if (c == '"') {
          sink.bytes(run, p);
          return {Fault::none, p + 1};
        }
        if (c == '\\') {
          sink.bytes(run, p);
          const Scan escape = detail::scan_escape(p, end, sink);
          if (!escape.ok()) return escape;
          p = run = escape.at;
          continue;
        }
        ++p;
        if (c == ' ') break;  // words are short: look for a plain run again
        continue;
      }
      if (c < 0x20) return {Fault::control_character, p};
      // Two-byte sequences (all of Cyrillic) are passed here, a run of them at once; the rest,
      // and any broken one, by the common reading.
      if (detail::is_two_byte_sequence(p, end)) {
        do {
          p += 2;
        } while (detail::is_two_byte_sequence(p, end));
        continue;
      }
      const Utf8Step step = utf8_step(std::string_view(p, static_cast<std::size_t>(end - p)), 0);
      if (!step.valid) {
        const char* const at = p + step.length;
        return {at == end ? Fault::eof_string : Fault::invalid_code_point, at};
      }
      p += step.length;
    }
  }
}

// The literal `word` ("null", "true", "false") at `p`.
inline Scan scan_literal(const char* p, const char* end, std::string_view word) {
  for (const char expected : word) {
    if (p == end) return {Fault::eof_value, end};
    if (*p != expected) return {Fault::expected_ident, p};
    ++p;
  }
  return {Fault::none, p};
}

// A number scanned by the grammar, with what its readers judge it by.
struct NumberScan {
  Scan scan;
  std::ptrdiff_t integer_digits = 0;  // the digits before any fraction or exponent
  bool fraction = false;              // it has a "." part
  bool exponent = false;              // it has an "e" part
};

// The number at `p` by the JSON grammar: an optional minus, an integer part without leading
// zeros, an optional fraction and an optional exponent. Only the grammar: whether the value fits
// a double is each reader's own judgement.
inline NumberScan scan_number(const char* p, const char* end) {
  NumberScan number;
  auto digits = [&p, end, &number]() {
    if (p == end) {
      number.scan = {Fault::eof_value, end};
      return false;
    }
    if (!is_ascii_digit(*p)) {
      number.scan = {Fault::invalid_number, p};
      return false;
    }
    while (p != end && is_ascii_digit(*p)) ++p;
    return true;
  };
  if (p != end && *p == '-') ++p;
  const char* const integer = p;
  if (p != end && *p == '0') {
    ++p;
    if (p != end && is_ascii_digit(*p)) {
      number.scan = {Fault::invalid_number, p};
      return number;
    }
  } else if (!digits()) {
    return number;
  }
  number.integer_digits = p - integer;
  if (p != end && *p == '.') {
    ++p;
    number.fraction = true;
    if (!digits()) return number;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    number.exponent = true;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (!digits()) return number;
  }
  number.scan = {Fault::none, p};
  return number;
}

}  // namespace vellumark::json_scan
