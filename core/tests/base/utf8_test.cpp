/*
 * Checks the UTF-8 helpers: repair_utf8 and is_valid_utf8 against one table of broken byte
 * sequences, next_char stepping through mixed text, and append_utf8 building text from scalar
 * values.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark {
namespace {

// The UTF-8 form of U+FFFD, written once into the expected text for each broken piece.
constexpr const char* kBad = "\uFFFD";

// Every broken piece (the longest well-formed beginning of a sequence, or one byte that cannot
// start one) is one replacement, however many bytes it spans.
TEST(Utf8, RepairReplacesEachBrokenPieceOnce) {
  const struct {
    const char* name;
    std::string bytes;
    std::string repaired;
  } cases[] = {
      {"valid text stays", "Иванов 😀 a", "Иванов 😀 a"},
      {"byte that starts nothing",
       "a\xFF"
       "b",
       std::string("a") + kBad + "b"},
      {"lone continuation", "\x80\x80", std::string(kBad) + kBad},
      {"three-byte sequence cut short",
       "\xE2\x82"
       "x",
       std::string(kBad) + "x"},
      {"four-byte sequence cut at the end", "ok\xF0\x9F\x98", std::string("ok") + kBad},
      {"over-long form", "\xC0\xAF", std::string(kBad) + kBad},
      {"encoded surrogate", "\xED\xA0\x80", std::string(kBad) + kBad + kBad},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::string(kBad) + kBad + kBad + kBad},
      {"cut sequence before a valid one", "\xD0Ж", std::string(kBad) + "Ж"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repair_utf8(c.bytes), c.repaired) << c.name;
    // The same table proves validity: bytes count as valid exactly when repair leaves them
    // unchanged.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.repaired) << c.name;
  }
}

TEST(Utf8, DecodingTakesABrokenPieceAsOneCharacter) {
  const std::string text =
      "a\xE2\x82"
      "b\xFFЖ";
  std::vector<char32_t> decoded;
  // next_char moves pos forward itself, so the loop has no step of its own; the two bytes
  // "\xE2\x82" give one 0xFFFD.
  for (std::size_t pos = 0; pos < text.size();) decoded.push_back(next_char(text, pos));
  EXPECT_EQ(decoded, (std::vector<char32_t>{U'a', 0xFFFD, U'b', 0xFFFD, U'Ж'}));
}

TEST(Utf8, EncodesEveryLengthOfScalarValue) {
  std::string out;
  // One value for each UTF-8 length: 'a' takes 1 byte, 'Ж' 2, '€' 3 and '😀' 4.
  for (char32_t c : {U'a', U'Ж', U'€', U'😀'}) append_utf8(out, c);
  EXPECT_EQ(out, "aЖ€😀");
}

}  // namespace
}  // namespace vellumark
