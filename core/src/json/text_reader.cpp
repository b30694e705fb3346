/*
 * Implements the cursor by handing each token to the shared scanners of json/text_scan.h and
 * turning their fault kinds into messages through take(). Each reading step records its fault and
 * returns false, and only the first fault survives, so callers just propagate false and call
 * message() or message_at_byte() once. The container steps leave objects and arrays to be driven
 * by the caller, except skip_value, which drives them itself with an explicit stack instead of
 * recursion.
 */
#include "json/text_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "json/json_messages.h"
#include "json/text_scan.h"

namespace vellumark {

namespace {
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kControl =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kBadCodePoint = "invalid unicode code point";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";

}  // namespace

void TextReader::skip_whitespace() {
  const char* begin = text_.data();
  pos_ =
      static_cast<std::size_t>(json_scan::skip_space(begin + pos_, begin + text_.size()) - begin);
}

// Later faults are ignored, so an outer step that fails because an inner one failed cannot
// overwrite the more precise first message and position.
bool TextReader::fault_at(std::string message, std::size_t pos) {
  if (!failed_) {
    failed_ = true;
    fault_message_ = std::move(message);
    fault_pos_ = pos;
  }
  return false;
}

std::string TextReader::message() const {
  std::size_t before = fault_pos_ < text_.size() ? fault_pos_ : text_.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < before; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::size_t column = before - line_start + (fault_pos_ < text_.size() ? 1 : 0);
  return fmt::format("{} at line {} column {}", fault_message_, line, column);
}

std::string TextReader::message_at_byte() const {
  // E.g. a fault at offset 0 gives byte 1; a fault at the end of a 10-byte text gives byte 10.
  const std::size_t byte = fault_pos_ < text_.size() ? fault_pos_ + 1 : text_.size();
  return fmt::format("{} at byte {}", fault_message_, byte);
}

bool TextReader::take(const json_scan::Scan& scan) {
  // The cursor moves to the scan's end even on a fault, so fault() records the fault at the byte
  // the scan told it at.
  pos_ = static_cast<std::size_t>(scan.at - text_.data());
  if (scan.ok()) return true;
  switch (scan.fault) {
    case json_scan::Fault::eof_value:
      return fault(std::string(kEofValue));
    case json_scan::Fault::eof_string:
      return fault(std::string(kEofString));
    case json_scan::Fault::control_character:
      return fault(std::string(kControl));
    case json_scan::Fault::invalid_code_point:
      return fault(std::string(kBadCodePoint));
    case json_scan::Fault::lone_leading_surrogate:
      return fault(std::string(kLoneLeadingSurrogate));
    case json_scan::Fault::invalid_escape:
      return fault("invalid escape");
    case json_scan::Fault::invalid_number:
      return fault("invalid number");
    case json_scan::Fault::expected_ident:
    default:
      return fault("expected ident");
  }
}

bool TextReader::read_string(std::string* out) {
  const char* here = text_.data() + pos_;
  const char* end = text_.data() + text_.size();
  // A null `out` uses the sink that keeps nothing, so a string is checked without being built; the
  // cursor must be on the opening quote, which the scan passes over unchecked.
  if (out == nullptr) {
    json_scan::DiscardContent nothing;
    return take(json_scan::scan_string(here, end, nothing));
  }
  json_scan::AppendContent content{*out};
  return take(json_scan::scan_string(here, end, content));
}

bool TextReader::read_literal(std::string_view word) {
  return take(json_scan::scan_literal(text_.data() + pos_, text_.data() + text_.size(), word));
}

// Reads a number by the JSON grammar; when `description` is given, fills it with the number's
// description ("integer `5`", "floating point `5.5`").
bool TextReader::read_number(std::string* description) {
  // Kept because take() moves pos_; the range and conversion faults below are told at the number's
  // first byte.
  const std::size_t start = pos_;
  const json_scan::NumberScan number =
      json_scan::scan_number(text_.data() + pos_, text_.data() + text_.size());
  if (!take(number.scan)) return false;
  const bool integral = !number.fraction && !number.exponent;
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  // The scanned range holds only an optional minus and digits, so conversion can fail only by
  // overflow: e.g. 18446744073709551615 stays an integer, while 18446744073709551616 goes on to
  // the double path.
  if (integral) {
    // Integers that do not fit 64 bits are read as floating point, like any other reader would.
    if (*first == '-') {
      std::int64_t value;
      if (std::from_chars(first, last, value).ec == std::errc()) {
        if (description) *description = fmt::format("integer `{}`", value);
        return true;
      }
    } else {
      std::uint64_t value;
      if (std::from_chars(first, last, value).ec == std::errc()) {
        if (description) *description = fmt::format("integer `{}`", value);
        return true;
      }
    }
  }
  double value;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) return fault_at("number out of range", start);
  if (ec != std::errc() || end != last) return fault_at("invalid number", start);
  if (description) *description = describe_float(value);
  return true;
}

bool TextReader::describe_value(std::string& out) {
  if (at_end()) return fault(std::string(kEofValue));
  // Containers are only named and the cursor stays on their bracket; scalars are consumed. A
  // literal cut short such as `nul` at the end gives the end-of-value fault, while `nix` gives
  // expected ident.
  switch (peek()) {
    case '{':
      out = "map";
      return true;
    case '[':
      out = "sequence";
      return true;
    case '"': {
      std::string text;
      if (!read_string(&text)) return false;
      out = describe_string(text);
      return true;
    }
    case 'n':
      out = "null";
      return read_literal("null");
    case 't':
      out = "boolean `true`";
      return read_literal("true");
    case 'f':
      out = "boolean `false`";
      return read_literal("false");
    default:
      if (peek() == '-' || is_ascii_digit(peek())) return read_number(&out);
      return fault("expected value");
  }
}

bool TextReader::expect_colon() {
  skip_whitespace();
  if (at_end()) return fault(std::string(kEofObject));
  if (peek() != ':') return fault("expected `:`");
  advance();
  return true;
}

bool TextReader::after_member(bool& closed) {
  skip_whitespace();
  if (at_end()) return fault(std::string(kEofObject));
  if (peek() == '}') {
    advance();
    closed = true;
    return true;
  }
  if (peek() != ',') return fault("expected `,` or `}`");
  advance();
  skip_whitespace();
  // After a comma a key is due: the text ending here ends inside a value, not the object.
  if (at_end()) return fault(std::string(kEofValue));
  if (peek() == '}') return fault("trailing comma");
  closed = false;
  return true;
}

bool TextReader::next_element(bool first, bool& ended) {
  skip_whitespace();
  if (at_end()) return fault(std::string(kEofList));
  if (peek() == ']') {
    advance();
    ended = true;
    return true;
  }
  ended = false;
  // Before the first element no comma is due.
  if (first) return true;
  if (peek() != ',') return fault("expected `,` or `]`");
  advance();
  skip_whitespace();
  // A text that ends after the comma is left for the element's reader, which reports where it
  // ended.
  if (!at_end() && peek() == ']') return fault("trailing comma");
  return true;
}

// Reads an object key and its ":" inside a skipped value.
bool TextReader::read_key_for_skip() {
  skip_whitespace();
  if (at_end()) return fault(std::string(kEofObject));
  if (peek() != '"') return fault("key must be a string");
  if (!read_string(nullptr)) return false;
  return expect_colon();
}

// Each pass of the outer loop starts at one value. Empty containers are consumed at once and never
// pushed; a non-empty object pushes true and reads its first key, and a non-empty array pushes
// false. E.g. [{"a":1}] pushes false, then true, reads key a and the 1, then after_member pops the
// object at `}` and next_element pops the array at `]`.
bool TextReader::skip_value() {
  // One entry per open container: true for an object, false for an array.
  std::vector<bool> open;
  while (true) {
    // A value starts here.
    skip_whitespace();
    if (at_end()) return fault(std::string(kEofValue));
    char c = peek();
    if (c == '{') {
      advance();
      skip_whitespace();
      if (!at_end() && peek() == '}') {
        advance();
      } else {
        open.push_back(true);
        if (!read_key_for_skip()) return false;
        continue;
      }
    } else if (c == '[') {
      advance();
      skip_whitespace();
      // An opened list that the text ends in is a list cut short, as with a record's own list.
      if (at_end()) return fault(std::string(kEofList));
      if (peek() == ']') {
        advance();
      } else {
        open.push_back(false);
        continue;
      }
    } else {
      std::string ignored;
      if (c == '"') {
        if (!read_string(nullptr)) return false;
      } else if (!describe_value(ignored)) {
        return false;
      }
    }
    // A value ended: close what closes here, or move to the next member or element.
    bool next_found = false;
    // Unwinds every container that closes after this value and stops at the first one that
    // continues with another member or element.
    while (!open.empty() && !next_found) {
      if (open.back()) {
        bool closed;
        if (!after_member(closed)) return false;
        if (closed) {
          open.pop_back();
        } else {
          if (!read_key_for_skip()) return false;
          next_found = true;
        }
      } else {
        bool ended;
        if (!next_element(false, ended)) return false;
        if (ended) {
          open.pop_back();
        } else {
          next_found = true;
        }
      }
    }
    // An empty stack means the outermost value is complete, with the cursor just past it.
    if (open.empty()) return true;
  }
}

}  // namespace vellumark
