/*
 * Lays out the application form as pages of positioned text runs. Layout holds the pages built so
 * far and a cursor y, the baseline of the next line, which only moves down the page; new_page
 * resets it to kPageTopMm. lay_out_form draws the header at fixed positions on the first page,
 * then for each section its upper-cased, wrapped title followed by its rows through lay_out_row,
 * and ends with the signature block. Every wrap uses the caller's TextWidths, so line breaks
 * follow whatever advances it reports.
 */
#include "formwriter/form_layout.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "formwriter/wrap_text.h"

namespace vellumark {

namespace {

constexpr float kPageTopMm = 277.0f;     // first header line; the cursor of every new page
constexpr float kContentTopMm = 250.0f;  // where the sections start on the first page
constexpr float kBottomLimitMm = 24.0f;  // nothing ends below this line
constexpr float kLeftXMm = 20.0f;
constexpr float kValueXMm = 108.0f;
constexpr float kDateXMm = 118.0f;
constexpr float kTitleLineMm = 5.5f;
constexpr float kRowLineMm = 4.7f;
constexpr float kRowPaddingMm = 2.2f;

constexpr float kBankNamePt = 16.0f;
constexpr float kNotePt = 9.0f;
constexpr float kTitlePt = 12.5f;
constexpr float kSubtitlePt = 9.5f;
constexpr float kSectionPt = 11.0f;
constexpr float kLabelPt = 9.0f;
constexpr float kValuePt = 9.5f;
constexpr float kSignaturePt = 10.0f;
constexpr float kFooterPt = 8.0f;

constexpr float kSectionWrapMm = 170.0f;
constexpr float kLabelWrapMm = 84.0f;
constexpr float kValueWrapMm = 80.0f;

// The pages under construction and the cursor.
class Layout {
 public:
  // The first page exists from the start so the header has somewhere to go, and the cursor begins
  // below the header at kContentTopMm.
  Layout() { pages_.emplace_back(); }

  float y = kContentTopMm;

  void new_page() {
    pages_.emplace_back();
    y = kPageTopMm;
  }
  // Starts a new page when a block of `height` would end below the bottom limit.
  void keep_above_bottom(float height) {
    if (y - height < kBottomLimitMm) new_page();
  }
  void draw(float x, float at_y, float size, std::string_view text) {
    // Empty text adds no run, which keeps every TextRun non-empty; the caller has still moved the
    // cursor for that line.
    if (text.empty()) return;
    pages_.back().runs.push_back({x, at_y, size, std::string(text)});
  }
  std::vector<FormPage> take() { return std::move(pages_); }

 private:
  std::vector<FormPage> pages_;
};

void lay_out_row(Layout& layout, const BlankRow& row, const TextWidths& widths) {
  const std::vector<std::string> labels = wrap_text(row.label, kLabelWrapMm, kLabelPt, widths);
  const std::vector<std::string> values = wrap_text(row.value, kValueWrapMm, kValuePt, widths);
  // A row is as tall as its longer column, since label and value lines stand side by side.
  const std::size_t count = std::max(labels.size(), values.size());
  const auto height_of = [](std::size_t lines) {
    return static_cast<float>(lines) * kRowLineMm + kRowPaddingMm;
  };
  layout.keep_above_bottom(height_of(count));
  const auto draw_lines = [&](std::size_t first, std::size_t end) {
    for (std::size_t line = first; line < end; ++line) {
      const float at = layout.y - kRowLineMm * static_cast<float>(line - first);
      if (line < labels.size()) layout.draw(kLeftXMm, at, kLabelPt, labels[line]);
      if (line < values.size()) layout.draw(kValueXMm, at, kValuePt, values[line]);
    }
  };
  // A row taller than a whole page continues on the next pages, label and value lines side by
  // side, so that no line runs off the paper and no value drifts away from its label.
  std::size_t first = 0;
  // Only a row taller than a whole page gets here, because keep_above_bottom has already moved any
  // shorter overflowing row to a fresh page at 277 mm. For 60 lines, 277 − (60 × 4.7 + 2.2) falls
  // below 24, so the room is 277 − 24 − 2.2 = 250.8 and floor(250.8 / 4.7) = 53 lines go on this
  // page. The other 7 need 35.1 mm on the next page and leave the loop. The max with 1 makes every
  // pass draw at least one line.
  while (layout.y - height_of(count - first) < kBottomLimitMm) {
    const float room = layout.y - kBottomLimitMm - kRowPaddingMm;
    const auto fits = std::min(
        count - first, static_cast<std::size_t>(std::max(1.0f, std::floor(room / kRowLineMm))));
    draw_lines(first, first + fits);
    first += fits;
    layout.new_page();
  }
  draw_lines(first, count);
  layout.y -= height_of(count - first);
}

}  // namespace

std::string upper_case(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale applies the full Unicode mapping with no language-specific rules.
  unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::vector<FormPage> lay_out_form(const BlankForm& form, const TextWidths& widths) {
  Layout layout;
  layout.draw(kLeftXMm, 277.0f, kBankNamePt, form.bank_name);
  layout.draw(kLeftXMm, 270.5f, kNotePt, form.form_note);
  layout.draw(kLeftXMm, 263.0f, kTitlePt, form.title);
  layout.draw(kLeftXMm, 258.0f, kSubtitlePt, kFormSubtitle);

  for (const BlankSection& section : form.sections) {
    const std::vector<std::string> title =
        wrap_text(upper_case(section.title), kSectionWrapMm, kSectionPt, widths);
    // Starts a new page unless the title lines and the spacing around them fit above the bottom
    // limit.
    layout.keep_above_bottom(kTitleLineMm * static_cast<float>(title.size()) + 6.0f);
    layout.y -= 3.5f;
    for (const std::string& line : title) {
      layout.draw(kLeftXMm, layout.y, kSectionPt, line);
      layout.y -= kTitleLineMm;
    }
    layout.y -= 1.5f;
    for (const BlankRow& row : section.rows) lay_out_row(layout, row, widths);
    layout.y -= 3.0f;
  }

  // The signature block moves to a new page when less than 26 mm remain under the cursor.
  layout.keep_above_bottom(26.0f);
  layout.y -= 6.0f;
  layout.draw(kLeftXMm, layout.y, kSignaturePt, kClientSignature);
  layout.draw(kDateXMm, layout.y, kSignaturePt, kDateLine);
  layout.y -= 10.0f;
  layout.draw(kLeftXMm, layout.y, kSignaturePt, kBankSignature);
  layout.draw(kDateXMm, layout.y, kSignaturePt, kDateLine);
  layout.draw(kLeftXMm, layout.y - 12.0f, kFooterPt, kFormFooter);
  return layout.take();
}

}  // namespace vellumark
