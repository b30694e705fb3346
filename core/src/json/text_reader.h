#pragma once
// A front-to-back cursor over JSON text for the record readers of downloaded text. It never
// builds a JSON value and never recurses into a value it skips, so hostile nesting cannot exhaust
// the stack. The first fault is kept with its byte offset; `message()` adds the position ending.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark {

namespace json_scan {
struct Scan;
}  // namespace json_scan

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // Cursor.
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t pos() const { return pos_; }
  void advance() { ++pos_; }
  // Skips space, tab, line feed and carriage return, and nothing else.
  void skip_whitespace();

  // Records a fault found at the byte under the cursor (or at the end of the text) and returns
  // false, so that readers can `return in.fault(...)`. Only the first fault is kept.
  bool fault(std::string message) { return fault_at(std::move(message), pos_); }
  // The same for a fault found at byte offset `pos`.
  bool fault_at(std::string message, std::size_t pos);
  // The kept fault with " at line {} column {}": lines count from 1, the column counts the bytes
  // of that line up to and including the byte at fault (all of them at the end of the text).
  std::string message() const;
  // The kept fault with " at byte {}": the position, counted from 1, of the byte at fault, or
  // the text's length when the fault is at its end.
  std::string message_at_byte() const;

  // Reads the string under the cursor (at its opening quote) with its escapes resolved into
  // `out`, or only checks it when `out` is null. Refuses invalid UTF-8 and lone surrogates.
  bool read_string(std::string* out);
  // Reads the literal `word` ("null", "true", "false") under the cursor.
  bool read_literal(std::string_view word);
  // Describes the value under the cursor for a type message: containers are named without being
  // read ("map", "sequence"); scalars are read first, so a malformed one gives its syntax fault.
  bool describe_value(std::string& out);
  // Checks and skips one whole value of any depth, iteratively.
  bool skip_value();
  // Moves to the next element of an array whose "[" was consumed. Sets `ended` (and consumes
  // "]") when the array closes; otherwise leaves the cursor at the element, after its ",".
  bool next_element(bool first, bool& ended);
  // Moves past the ":" that follows an object key.
  bool expect_colon();
  // After a member value: consumes "," (true, `closed` false) or "}" (true, `closed` true).
  bool after_member(bool& closed);

 private:
  bool read_number(std::string* description);
  // Moves the cursor to where a shared scan (json/text_scan.h) ended; its fault, if any, is kept
  // with its message there.
  bool take(const json_scan::Scan& scan);
  bool read_key_for_skip();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string fault_message_;
  std::size_t fault_pos_ = 0;
};

}  // namespace vellumark
