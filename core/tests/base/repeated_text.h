#pragma once
// Texts made of one piece written over and over, for tests of lengths and of nesting.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark::test_support {

// `piece` written `times` times in a row.
inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace vellumark::test_support
