#pragma once
// The tokens of a C++ source as the check of internal names reads them: identifiers, literals
// and punctuation, in order, each with its line. Comments and preprocessor lines (with their
// continuations) are dropped; string and character literals, raw ones too, are one token each;
// a number is one token, digit separators and exponents included. "::" and "->" are single
// tokens; every other punctuation character is a token of its own, so that ">>" closes two
// template argument lists.

#include <string>
#include <string_view>
#include <vector>

namespace internal_names {

enum class TokenKind { identifier, literal, punctuation };

struct Token {
  TokenKind kind;
  std::string text;
  int line;  // from 1
};

// What makes a source unreadable: "line 12: a literal is never closed".
struct ReadFault {
  std::string message;
};

// The tokens of `text`. Throws ReadFault on a comment, a literal or a raw string that is never
// closed.
std::vector<Token> read_tokens(std::string_view text);

bool is_identifier_start(char c);
bool is_identifier_char(char c);

}  // namespace internal_names
