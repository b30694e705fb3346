/*
 * Reads a flat object of string members through TextReader, taking only a string after each key; a
 * repeated key keeps its last value. Every reader fault becomes nullopt and its message is
 * dropped.
 */
#include "json/text_object.h"

#include <utility>

#include "json/text_reader.h"

namespace vellumark {

std::optional<std::map<std::string, std::string>> read_text_object(std::string_view text) {
  TextReader in(text);
  in.skip_whitespace();
  if (in.at_end() || in.peek() != '{') return std::nullopt;
  in.advance();
  in.skip_whitespace();
  bool closed = !in.at_end() && in.peek() == '}';
  if (closed) in.advance();
  std::map<std::string, std::string> members;
  while (!closed) {
    in.skip_whitespace();
    std::string key;
    std::string value;
    // read_string steps over its first byte without looking at it, so the opening quote is checked
    // here first.
    if (in.at_end() || in.peek() != '"' || !in.read_string(&key) || !in.expect_colon()) {
      return std::nullopt;
    }
    in.skip_whitespace();
    if (in.at_end() || in.peek() != '"' || !in.read_string(&value)) return std::nullopt;
    members.insert_or_assign(std::move(key), std::move(value));
    if (!in.after_member(closed)) return std::nullopt;
  }
  in.skip_whitespace();
  if (!in.at_end()) return std::nullopt;
  return members;
}

}  // namespace vellumark
