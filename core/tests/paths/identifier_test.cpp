/*
 * Tests check_identifier with a table. ASCII letters, digits, underscore and hyphen pass at 1 to
 * 64 bytes, and each refusal must carry the message of the first rule broken.
 */
#include "paths/identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumark {
namespace {

constexpr const char* kLength = "идентификатор: длина 1..64";
constexpr const char* kChars = "идентификатор: только буквы/цифры/_/-";

// Each letter is two bytes, so n = 33 gives 66 bytes: over 64, though only 33 characters.
std::string cyrillic_letters(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "ж";
  return out;
}

TEST(CheckIdentifier, AcceptsShortAsciiIdsAndNamesTheFirstBrokenRule) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // Length is judged before characters: the 33-letter Cyrillic case reports kLength, not kChars.
  const Case cases[] = {
      {"client-1_A", nullptr},
      {std::string(64, 'a'), nullptr},
      {"9", nullptr},
      {std::string(65, 'a'), kLength},
      {"", kLength},
      {cyrillic_letters(33), kLength},  // 66 bytes: the length is counted in bytes
      {"abcж", kChars},
      {"abc ", kChars},
      {"a/b", kChars},
      {"a.b", kChars},
      {"..", kChars},
      {std::string("a\0b", 3), kChars},
  };
  for (const Case& c : cases) {
    auto result = check_identifier(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().text, c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace vellumark
