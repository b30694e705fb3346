#include "internal_names/tokens.h"

#include <algorithm>
#include <cctype>

namespace internal_names {

bool is_identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

namespace {

// The prefixes that make an identifier the start of a string or character literal.
bool is_literal_prefix(std::string_view word) {
  return word == "R" || word == "u8" || word == "u" || word == "U" || word == "L" ||
         word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}

// Splits a source into identifiers, literals and punctuation, dropping comments and preprocessor
// lines. "::" and "->" are single tokens; every other punctuation character is a token of its
// own, so that ">>" closes two template argument lists.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> tokens() {
    std::vector<Token> out;
    bool line_start = true;  // only blanks since the last line break
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_, ++at_, line_start = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (c == '\\' && peek(1) == '\n') {
        at_ += 2, ++line_;
      } else if (c == '/' && peek(1) == '/') {
        skip_line_comment();
      } else if (c == '/' && peek(1) == '*') {
        skip_block_comment();
      } else if (c == '#' && line_start) {
        skip_directive();
      } else {
        line_start = false;
        out.push_back(next_token());
      }
    }
    return out;
  }

 private:
  char peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  [[noreturn]] void fail(const std::string& what, int line) const {
    throw ReadFault{"line " + std::to_string(line) + ": " + what};
  }

  void skip_line_comment() {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
  }

  void skip_block_comment() {
    const int opened = line_;
    at_ += 2;
    while (at_ + 1 < text_.size() && !(text_[at_] == '*' && text_[at_ + 1] == '/')) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    if (at_ + 1 >= text_.size()) fail("a comment is never closed", opened);
    at_ += 2;
  }

  // A preprocessor line, with its continuations; literals and comments in it are skipped as such,
  // so that a "//" or "/*" inside a quoted include or a macro's text is no comment.
  void skip_directive() {
    while (at_ < text_.size() && text_[at_] != '\n') {
      const char c = text_[at_];
      if (c == '\\' && peek(1) == '\n') {
        at_ += 2, ++line_;
      } else if (c == '/' && peek(1) == '/') {
        skip_line_comment();
      } else if (c == '/' && peek(1) == '*') {
        skip_block_comment();
      } else if (c == '"' || c == '\'') {
        skip_quoted(c);
      } else {
        ++at_;
      }
    }
  }

  // A literal between `quote`s, backslash escapes included; `at_` is on the opening quote.
  void skip_quoted(char quote) {
    const int opened = line_;
    ++at_;
    while (at_ < text_.size() && text_[at_] != quote) {
      if (text_[at_] == '\n') fail("a literal is never closed", opened);
      at_ += text_[at_] == '\\' ? 2 : 1;
    }
    if (at_ >= text_.size()) fail("a literal is never closed", opened);
    ++at_;
  }

  // R"delimiter( ... )delimiter"; `at_` is on the opening quote.
  void skip_raw_string() {
    const int opened = line_;
    const std::size_t paren = text_.find('(', at_);
    if (paren == std::string_view::npos) fail("a raw string has no opening parenthesis", opened);
    const std::string closing = ")" + std::string(text_.substr(at_ + 1, paren - at_ - 1)) + "\"";
    const std::size_t end = text_.find(closing, paren);
    if (end == std::string_view::npos) fail("a raw string is never closed", opened);
    line_ += static_cast<int>(std::count(text_.begin() + at_, text_.begin() + end, '\n'));
    at_ = end + closing.size();
  }

  Token next_token() {
    const std::size_t start = at_;
    const int line = line_;
    const char c = text_[at_];
    if (is_identifier_start(c)) {
      while (at_ < text_.size() && is_identifier_char(text_[at_])) ++at_;
      const std::string_view word = text_.substr(start, at_ - start);
      const char after = peek(0);
      if (is_literal_prefix(word) && (after == '"' || (after == '\'' && !word.ends_with('R')))) {
        if (word.ends_with('R')) {
          skip_raw_string();
        } else {
          skip_quoted(after);
        }
        return {TokenKind::literal, std::string(text_.substr(start, at_ - start)), line};
      }
      return {TokenKind::identifier, std::string(word), line};
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
      // A preprocessing number: digits, letters, '.', digit separators and exponent signs.
      while (at_ < text_.size()) {
        const char d = text_[at_];
        const char before = at_ > start ? text_[at_ - 1] : '\0';
        if (is_identifier_char(d) || d == '.' || (d == '\'' && is_identifier_char(peek(1))) ||
            ((d == '+' || d == '-') &&
             (before == 'e' || before == 'E' || before == 'p' || before == 'P'))) {
          ++at_;
        } else {
          break;
        }
      }
      return {TokenKind::literal, std::string(text_.substr(start, at_ - start)), line};
    }
    if (c == '"' || c == '\'') {
      skip_quoted(c);
      return {TokenKind::literal, std::string(text_.substr(start, at_ - start)), line};
    }
    if ((c == ':' && peek(1) == ':') || (c == '-' && peek(1) == '>')) {
      at_ += 2;
      return {TokenKind::punctuation, std::string(text_.substr(start, 2)), line};
    }
    ++at_;
    return {TokenKind::punctuation, std::string(1, c), line};
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<Token> read_tokens(std::string_view text) { return Lexer(text).tokens(); }

}  // namespace internal_names
