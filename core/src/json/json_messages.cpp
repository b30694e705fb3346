/*
 * Builds the fault wording that the readers share and later strips it for logging. describe_value
 * names a found value by its JSON type and, for scalars, quotes its content. invalid_type_message
 * puts that into the "invalid type" sentence. without_values scans such a message and blanks each
 * value that follows a known lead-in, so it depends on the exact forms made here: a double-quoted
 * text after "string ", and a backquoted value after the other kinds.
 */
#include "json/json_messages.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>

#include "base/text.h"
#include "base/utf8.h"
#include "json/json.h"

namespace vellumark {

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  // next_char decodes one character and moves pos past it. Ordinary characters are copied as their
  // own bytes from start to pos, so multi-byte UTF-8 passes through unchanged.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (is_control_char(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_string(std::string_view text) { return "string " + quote_text(text); }

std::string describe_float(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string digits(buffer, ec == std::errc() ? end : buffer);
  // A whole number still reads as a float: "1.0", not "1".
  if (digits.find_first_of(".eEni") == std::string::npos) digits += ".0";
  return fmt::format("floating point `{}`", digits);
}

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return describe_float(value.get<double>());
    case Json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    // A discarded value and any unlisted type fall through to the plain word "value".
    case Json::value_t::discarded:
      break;
  }
  return "value";
}

std::string invalid_type_described(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_type_message(const Json& found, std::string_view expected) {
  return invalid_type_described(describe_value(found), expected);
}

namespace {

// Where the value that begins at `from` ends: after the closing quotation mark of a quoted text
// (escapes skipped), or at the closing backquote.
std::size_t value_end(std::string_view message, std::size_t from, char close) {
  for (std::size_t pos = from; pos < message.size(); ++pos) {
    // In quoted text a reverse solidus skips the next byte, so an escaped quotation mark does not
    // end the value. Backquoted values have no escapes. An unclosed value ends at the message's
    // end.
    if (close == '"' && message[pos] == '\\') {
      ++pos;
    } else if (message[pos] == close) {
      return pos;
    }
  }
  return message.size();
}

}  // namespace

std::string without_values(std::string_view message) {
  struct Mark {
    std::string_view before;  // the words that come right before a value
    char open;                // the mark that opens it, and closes it
  };
  static constexpr Mark kMarks[] = {{"string ", '"'},
                                    {"boolean ", '`'},
                                    {"integer ", '`'},
                                    {"floating point ", '`'},
                                    {"unknown variant ", '`'}};
  std::string out;
  std::size_t pos = 0;
  while (pos < message.size()) {
    bool blanked = false;
    for (const Mark& mark : kMarks) {
      const std::string_view rest = message.substr(pos);
      // The lead-in must be followed at once by its opening mark, so "integer 5" is copied
      // unchanged.
      if (!rest.starts_with(mark.before) || rest.size() <= mark.before.size() ||
          rest[mark.before.size()] != mark.open) {
        continue;
      }
      const std::size_t start = pos + mark.before.size() + 1;
      const std::size_t end = value_end(message, start, mark.open);
      out.append(mark.before).push_back(mark.open);
      out.append("…");
      // For example, "integer `42`, expected" becomes "integer `…`, expected". The closing mark is
      // put back only when one was found.
      if (end < message.size()) out.push_back(mark.open);
      pos = end < message.size() ? end + 1 : end;
      blanked = true;
      break;
    }
    // Other bytes are copied one at a time, so a match is tried again at every position.
    if (!blanked) out.push_back(message[pos++]);
  }
  return out;
}

}  // namespace vellumark
