#include "json/text_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "base/hex.h"
#include "base/text.h"
#include "base/utf8.h"
#include "json/json_messages.h"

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
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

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
  const std::size_t byte = fault_pos_ < text_.size() ? fault_pos_ + 1 : text_.size();
  return fmt::format("{} at byte {}", fault_message_, byte);
}

bool TextReader::read_hex4(unsigned& code) {
  code = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) return fault(std::string(kEofString));
    const int digit = hex_digit_value(peek());
    if (digit < 0) return fault("invalid escape");
    code = code * 16 + static_cast<unsigned>(digit);
    advance();
  }
  return true;
}

// Checks one multi-byte UTF-8 sequence under the cursor (no overlong forms, no surrogates,
// nothing above U+10FFFF) and copies it to `out`.
bool TextReader::read_utf8_sequence(std::string* out) {
  Utf8Step step = utf8_step(text_, pos_);
  if (!step.valid) {
    // The fault is reported at the first byte that does not fit, or at the text's end.
    for (std::size_t i = 0; i < step.length; ++i) advance();
    return fault(std::string(at_end() ? kEofString : kBadCodePoint));
  }
  if (out) out->append(text_.substr(pos_, step.length));
  for (std::size_t i = 0; i < step.length; ++i) advance();
  return true;
}

bool TextReader::read_string(std::string* out) {
  advance();  // the opening quote
  while (true) {
    // Plain printable ASCII in one run.
    std::size_t run = pos_;
    while (run < text_.size()) {
      auto byte = static_cast<unsigned char>(text_[run]);
      if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
      ++run;
    }
    if (out) out->append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (at_end()) return fault(std::string(kEofString));
    auto byte = static_cast<unsigned char>(peek());
    if (byte == '"') {
      advance();
      return true;
    }
    if (byte < 0x20) return fault(std::string(kControl));
    if (byte >= 0x80) {
      if (!read_utf8_sequence(out)) return false;
      continue;
    }
    // An escape.
    advance();
    if (at_end()) return fault(std::string(kEofString));
    char escape = peek();
    char plain = 0;
    switch (escape) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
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
        return fault("invalid escape");
    }
    advance();
    if (escape != 'u') {
      if (out) *out += plain;
      continue;
    }
    std::size_t escape_start = pos_ - 2;
    unsigned code;
    if (!read_hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) {
      return fault_at(std::string(kBadCodePoint), escape_start);
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
        if (at_end()) return fault(std::string(kEofString));
        return fault(std::string(kLoneLeadingSurrogate));
      }
      pos_ += 2;
      unsigned second;
      if (!read_hex4(second)) return false;
      // Whatever the second escape holds, the first one is left without its partner.
      if (second < 0xDC00 || second > 0xDFFF) {
        return fault_at(std::string(kLoneLeadingSurrogate), pos_ - 1);
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }
    if (out) append_utf8(*out, code);
  }
}

bool TextReader::read_literal(std::string_view word) {
  for (char expected : word) {
    if (at_end()) return fault(std::string(kEofValue));
    if (peek() != expected) return fault("expected ident");
    advance();
  }
  return true;
}

// Reads a number by the JSON grammar; when `description` is given, fills it with the number's
// description ("integer `5`", "floating point `5.5`").
bool TextReader::read_number(std::string* description) {
  std::size_t start = pos_;
  bool integral = true;
  if (peek() == '-') advance();
  auto need_digit = [&]() {
    if (at_end()) return fault(std::string(kEofValue));
    if (!is_ascii_digit(peek())) return fault("invalid number");
    return true;
  };
  if (!need_digit()) return false;
  if (peek() == '0') {
    advance();
    if (!at_end() && is_ascii_digit(peek())) return fault("invalid number");
  } else {
    while (!at_end() && is_ascii_digit(peek())) advance();
  }
  if (!at_end() && peek() == '.') {
    integral = false;
    advance();
    if (!need_digit()) return false;
    while (!at_end() && is_ascii_digit(peek())) advance();
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    integral = false;
    advance();
    if (!at_end() && (peek() == '+' || peek() == '-')) advance();
    if (!need_digit()) return false;
    while (!at_end() && is_ascii_digit(peek())) advance();
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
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
  if (first) return true;
  if (peek() != ',') return fault("expected `,` or `]`");
  advance();
  skip_whitespace();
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
    if (open.empty()) return true;
  }
}

}  // namespace vellumark
