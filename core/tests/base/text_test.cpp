#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vellumark {
namespace {

TEST(TruncateChars, CutsWholeCharactersNotBytes) {
  std::string text;
  for (int i = 0; i < 301; ++i) text += "ы";
  const std::string cut = truncate_chars(text, 300);
  EXPECT_EQ(cut.size(), 600u);
  EXPECT_EQ(cut, text.substr(0, 600));
  EXPECT_EQ(truncate_chars(text, 301), text);
  EXPECT_EQ(truncate_chars(text, 1000), text);
  EXPECT_EQ(truncate_chars(text, 0), "");
  EXPECT_EQ(truncate_chars("a😀b", 2), "a😀");
}

TEST(LeadingDigits, TakesOnlyTheAsciiDigitsAtTheStart) {
  EXPECT_EQ(leading_digits("12rc3"), "12");
  EXPECT_EQ(leading_digits("rc3"), "");
  EXPECT_EQ(leading_digits(""), "");
  EXPECT_EQ(leading_digits("٣4"), "");  // an Arabic-Indic digit is no ASCII digit
}

TEST(IsNotFoundError, MatchesTheExactBytesOnly) {
  EXPECT_TRUE(is_not_found_error("pdftoppm не найден для PDF"));
  EXPECT_TRUE(is_not_found_error("Tesseract не найдена"));
  EXPECT_FALSE(is_not_found_error("pdftoppm НЕ НАЙДЕН для PDF"));
  EXPECT_FALSE(is_not_found_error("не  найден"));
}

TEST(TrimUnicodeSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_unicode_space("\u00a0\u3000 a b\t\n"), "a b");
  EXPECT_EQ(trim_unicode_space(" \u2003 "), "");
  EXPECT_EQ(trim_unicode_space("ж"), "ж");
}

TEST(AsciiLower, LowersOnlyTheAsciiLetters) {
  EXPECT_EQ(ascii_lower("PDF.Tiff"), "pdf.tiff");
  EXPECT_EQ(ascii_lower("ЖУРНАЛ É z@[`"), "ЖУРНАЛ É z@[`");  // other bytes stay as they are
  EXPECT_EQ(ascii_lower(""), "");
}

TEST(IgnoringAsciiCase, ComparesAsciiLettersInAnyCaseAndEveryOtherByteExactly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"HTTPS://", "https://", true}, {"MailTo:", "mailto:", true},
      {"AbC", "aBc", true},           {"", "", true},
      {"abc", "abcd", false},         {"Ж", "ж", false},  // only ASCII letters fold
      {"@[`{", "`{@[", false},        {"a", "A ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
  }
  EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://bank.ru", "https://"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("tel", ""));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("tel", "tel:"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("http://bank.ru", "https://"));
}

TEST(TruncateChars, CountsABrokenSequenceAsOneCharacter) {
  EXPECT_EQ(truncate_chars("\xE2\x82"
                           "ab",
                           2),
            "\xE2\x82"
            "a");
  EXPECT_EQ(truncate_chars("\xFF\xFE"
                           "a",
                           2),
            "\xFF\xFE");
}

// A size the broker must make room for is never shown smaller than it is.
TEST(ByteSizeText, RoundsUpInTheLargestUnitThatKeepsItBelow1024) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "1 КБ"},
      {1, "1 КБ"},
      {1024, "1 КБ"},
      {1025, "1,1 КБ"},
      {10 * 1024, "10 КБ"},
      {10 * 1024 + 1, "11 КБ"},
      {1023 * 1024, "1023 КБ"},
      {1023 * 1024 + 1, "1 МБ"},
      {(std::uint64_t{3} << 20) + (std::uint64_t{2} << 20) / 5, "3,4 МБ"},
      {(std::uint64_t{3} << 30) - 1, "3 ГБ"},
      {(std::uint64_t{3} << 30) + 1, "3,1 ГБ"},
      {std::uint64_t{5000} << 30, "4,9 ТБ"},
  };
  for (const auto& c : cases) EXPECT_EQ(byte_size_text(c.bytes), c.text) << c.bytes;
}

// A refusal for want of room reads two sizes apart whenever they are: in one unit, the needed one
// rounded up and the free one down, with more decimals where the usual ones would make them read
// alike.
TEST(ComparedSizeTexts, TellTwoSizesApartWhenTheyDiffer) {
  constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
  const struct {
    std::uint64_t needed, free;
    const char *needed_text, *free_text;
  } cases[] = {
      // Far apart: the usual whole units, as a lone size reads.
      {80 * kMb, 60 * kMb, "80 МБ", "60 МБ"},
      {20 * kMb, 10 * kMb + 1, "20 МБ", "10 МБ"},
      // Below ten units: the usual tenth.
      {(3 * kMb) + (2 * kMb) / 5, 2 * kMb, "3,4 МБ", "2 МБ"},
      // Both would read "16 МБ": a tenth tells them apart, the free one rounded down.
      {16 * kMb + 3 * kMb / 10, 16 * kMb - kMb / 30, "16,3 МБ", "15,9 МБ"},
      // A few bytes apart across the unit's edge: three decimals at most.
      {16 * kMb + 1, 16 * kMb, "16,001 МБ", "16 МБ"},
      {16 * kMb, 16 * kMb - 1, "16 МБ", "15,999 МБ"},
      // The unit is the larger one's, so the two line up.
      {1025 * kMb, 1000 * kMb, "1,01 ГБ", "0,97 ГБ"},
      // No room at all.
      {5 * kMb, 0, "5 МБ", "0 МБ"},
  };
  for (const auto& c : cases) {
    const ComparedSizes texts = compared_size_texts(c.needed, c.free);
    EXPECT_EQ(texts.needed, c.needed_text) << c.needed << " / " << c.free;
    EXPECT_EQ(texts.free, c.free_text) << c.needed << " / " << c.free;
  }
}

}  // namespace
}  // namespace vellumark
