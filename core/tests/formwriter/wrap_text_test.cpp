#include "formwriter/wrap_text.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

using Lines = std::vector<std::string>;

// At 10 pt one em is 3.528 mm: an ASCII letter 1.764 mm, a Cyrillic one 2.1168 mm, a space 0.882.
constexpr float kSize = 10.0f;

TEST(WrapText, BreaksParagraphsAndWordsAsTheEstimateSays) {
  const EstimatedWidths widths;
  const struct {
    const char* what;
    std::string text;
    float width_mm;
    Lines lines;
  } cases[] = {
      {"an empty text is one empty line", "", 80, {""}},
      {"a final line feed adds an empty line", "a\n", 80, {"a", ""}},
      {"white space is dropped and words joined by one space",
       " \tодин\u00a0\u2003два\r ",
       80,
       {"один два"}},
      {"blank paragraphs stay as empty lines", "a\n\n \nb", 80, {"a", "", "", "b"}},
      // "aaaa" = 7.056 mm; with a space and a second word 14.994 mm.
      {"a word that does not fit starts the next line", "aaaa aaaa", 14.9f, {"aaaa", "aaaa"}},
      {"a word fits up to the last hundredth", "aaaa aaaa", 15.0f, {"aaaa aaaa"}},
      // Five letters (8.82 mm) per chunk at 9 mm: the rest of the word takes the next word in.
      {"a word wider than a line is cut by characters",
       "x aaaaaaaaaaaa b",
       9.0f,
       {"x", "aaaaa", "aaaaa", "aa b"}},
      {"a character wider than the line forms a line of its own", "жж", 2.0f, {"ж", "ж"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrap_text(c.text, c.width_mm, kSize, widths), c.lines);
  }
}

// Widths that make capitals as wide as they print: the layout's real font measure differs from
// the estimate exactly there.
class WideCapitals final : public TextWidths {
 public:
  float advance_em(char32_t c) const override {
    if (c == U' ') return 0.25f;
    return (c >= U'А' && c <= U'Я') ? 0.9f : 0.5f;
  }
};

TEST(WrapText, MeasuresWithTheWidthsItIsGiven) {
  // Two words of ten capitals: 43.2 mm by the estimate, 64.4 mm as printed; the column is 50 mm.
  const std::string capitals = "ЖЖЖЖЖЖЖЖЖЖ ЖЖЖЖЖЖЖЖЖЖ";
  EXPECT_EQ(wrap_text(capitals, 50, kSize, EstimatedWidths()), Lines{capitals});
  EXPECT_EQ(wrap_text(capitals, 50, kSize, WideCapitals()), (Lines{"ЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖЖ"}));
}

}  // namespace
}  // namespace vellumark
