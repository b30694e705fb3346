#include "formwriter/form_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellumark {
namespace {

const EstimatedWidths kEstimate;

BlankForm form_with(std::vector<BlankSection> sections) {
  return {"Банк", "Анкета заёмщика", "редакция: 12.11", std::move(sections)};
}

// The runs of `text` on one page, in drawing order.
std::vector<TextRun> runs_of(const FormPage& page, std::string_view text) {
  std::vector<TextRun> found;
  for (const TextRun& run : page.runs) {
    if (run.text == text) found.push_back(run);
  }
  return found;
}

// Where `text` is drawn on `page`; fails the test when it is not drawn exactly once.
TextRun only(const FormPage& page, std::string_view text) {
  std::vector<TextRun> found = runs_of(page, text);
  EXPECT_EQ(found.size(), 1u) << text;
  return found.empty() ? TextRun{} : found.front();
}

void expect_at(const TextRun& run, float x, float y, float size) {
  EXPECT_EQ(run.x_mm, x) << run.text;
  EXPECT_NEAR(run.y_mm, y, 1e-3) << run.text;
  EXPECT_EQ(run.size_pt, size) << run.text;
}

TEST(FormLayout, OneShortSectionFillsTheFirstPageAtItsFixedPlaces) {
  const auto pages = lay_out_form(form_with({{"Сведения", {{"ФИО", "Иванов"}}}}), kEstimate);
  ASSERT_EQ(pages.size(), 1u);
  const FormPage& page = pages[0];
  expect_at(only(page, "Банк"), 20, 277, 16);
  expect_at(only(page, "редакция: 12.11"), 20, 270.5f, 9);
  expect_at(only(page, "Анкета заёмщика"), 20, 263, 12.5f);
  expect_at(only(page, kFormSubtitle), 20, 258, 9.5f);
  expect_at(only(page, "СВЕДЕНИЯ"), 20, 246.5f, 11);
  expect_at(only(page, "ФИО"), 20, 239.5f, 9);
  expect_at(only(page, "Иванов"), 108, 239.5f, 9.5f);
  expect_at(only(page, kClientSignature), 20, 223.6f, 10);
  expect_at(only(page, kBankSignature), 20, 213.6f, 10);
  const auto dates = runs_of(page, kDateLine);
  ASSERT_EQ(dates.size(), 2u);
  expect_at(dates[0], 118, 223.6f, 10);
  expect_at(dates[1], 118, 213.6f, 10);
  expect_at(only(page, kFormFooter), 20, 201.6f, 8);
}

TEST(FormLayout, RowsAreAsHighAsTheirLongerColumn) {
  // A label of three lines at 84 mm: words of five Cyrillic letters and four digits are 15.9 mm,
  // five to a line.
  const std::string label =
      "Слово0001 Слово0002 Слово0003 Слово0004 Слово0005 Слово0006 "
      "Слово0007 Слово0008 Слово0009 Слово0010 Слово0011";
  const auto pages = lay_out_form(
      form_with({{"Раздел", {{"Пустое", ""}, {label, "значение"}, {"Последняя", "a\n"}}}}),
      kEstimate);
  const FormPage& page = pages[0];
  // The empty value takes one line (6.9 mm) and draws nothing.
  expect_at(only(page, "Пустое"), 20, 239.5f, 9);
  // The value stands on the label's first line; the row is 3 x 4.7 + 2.2 = 16.3 mm.
  expect_at(only(page, "значение"), 108, 232.6f, 9.5f);
  expect_at(only(page, "Слово0011"), 20, 232.6f - 9.4f, 9);
  // "a\n" is two lines: the row after the label row starts 16.3 mm lower and is 11.6 mm high.
  expect_at(only(page, "Последняя"), 20, 216.3f, 9);
  expect_at(only(page, "a"), 108, 216.3f, 9.5f);
  expect_at(only(page, kClientSignature), 20, 216.3f - 11.6f - 3 - 6, 10);
  for (const TextRun& run : page.runs) EXPECT_FALSE(run.text.empty());
}

TEST(FormLayout, SectionTitlesArePrintedInUpperCase) {
  EXPECT_EQ(upper_case("Сведения о работе и доходе"), "СВЕДЕНИЯ О РАБОТЕ И ДОХОДЕ");
  EXPECT_EQ(upper_case("Straße ёлка"), "STRASSE ЁЛКА");
  const auto pages = lay_out_form(form_with({{"Straße", {}}}), kEstimate);
  expect_at(only(pages[0], "STRASSE"), 20, 246.5f, 11);
}

// Rows of one line each: 6.9 mm apiece.
BlankSection rows(const std::string& title, int count) {
  BlankSection section{title, {}};
  for (int i = 0; i < count; ++i) section.rows.push_back({"Графа " + std::to_string(i), "x"});
  return section;
}

TEST(FormLayout, BlocksThatDoNotFitStartANewPageWhichRepeatsNothing) {
  // 32 rows: the last row's line stands at 239.5 - 31 * 6.9 = 25.6 and ends at 18.7, below the
  // limit of 24, so it opens page 2 at 277.
  const auto pages = lay_out_form(form_with({rows("Первый", 32), rows("Второй", 1)}), kEstimate);
  ASSERT_EQ(pages.size(), 2u);
  expect_at(only(pages[0], "Графа 30"), 20, 239.5f - 30 * 6.9f, 9);
  expect_at(only(pages[1], "Графа 31"), 20, 277, 9);
  EXPECT_TRUE(runs_of(pages[1], "Банк").empty());
  EXPECT_TRUE(runs_of(pages[1], kFormSubtitle).empty());
  // The second section's title follows on page 2: 277 - 6.9 - 3 - 3.5.
  expect_at(only(pages[1], "ВТОРОЙ"), 20, 263.6f, 11);
}

TEST(FormLayout, TheSignatureBlockMovesToAPageOfItsOwnWhenTheCursorIsBelow50mm) {
  // 28 rows leave the cursor at 239.5 - 28 * 6.9 - 3 = 43.3: the block would end at 17.3.
  const auto pages = lay_out_form(form_with({rows("Раздел", 28)}), kEstimate);
  ASSERT_EQ(pages.size(), 2u);
  expect_at(only(pages[1], kClientSignature), 20, 271, 10);
  expect_at(only(pages[1], kFormFooter), 20, 249, 8);
  EXPECT_EQ(pages[1].runs.size(), 5u);
}

TEST(FormLayout, ARowLongerThanAPageContinuesOnTheNextPageLabelAndValueInStep) {
  std::string label;
  std::string value;
  for (int i = 0; i < 70; ++i) {
    label += "Л" + std::to_string(i) + "\n";
    value += "З" + std::to_string(i) + "\n";
  }
  label.pop_back();
  value.pop_back();
  const auto pages = lay_out_form(
      form_with({{"Раздел", {{"Перед", "x"}, {label, value}, {"После", "y"}}}}), kEstimate);
  ASSERT_EQ(pages.size(), 3u);
  // Too tall for any page: it starts on a fresh one, where 53 lines fit above the limit.
  expect_at(only(pages[1], "Л0"), 20, 277, 9);
  expect_at(only(pages[1], "З0"), 108, 277, 9.5f);
  expect_at(only(pages[1], "Л52"), 20, 277 - 52 * 4.7f, 9);
  EXPECT_TRUE(runs_of(pages[1], "Л53").empty());
  expect_at(only(pages[2], "Л53"), 20, 277, 9);
  expect_at(only(pages[2], "З53"), 108, 277, 9.5f);
  expect_at(only(pages[2], "З69"), 108, 277 - 16 * 4.7f, 9.5f);
  expect_at(only(pages[2], "После"), 20, 277 - 17 * 4.7f - 2.2f, 9);
  for (const FormPage& page : pages) {
    for (const TextRun& run : page.runs) EXPECT_GE(run.y_mm, 24.0f) << run.text;
  }
}

}  // namespace
}  // namespace vellumark
