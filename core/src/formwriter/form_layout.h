#pragma once
// Where every text of the application form goes: A4 pages, positions in millimetres from the
// bottom-left corner of the page, y being the baseline. Pure arithmetic (single precision) over
// the form and the character widths, so the layout is tested without writing a PDF.

#include <string>
#include <vector>

#include "formwriter/blank_form.h"
#include "formwriter/text_widths.h"

namespace vellumark {

inline constexpr float kPageWidthMm = 210.0f;
inline constexpr float kPageHeightMm = 297.0f;
inline constexpr float kMmToPt = 2.83465f;

// One line of text.
struct TextRun {
  float x_mm = 0;
  float y_mm = 0;  // baseline
  float size_pt = 0;
  std::string text;  // never empty: empty lines take their place but draw nothing
};

struct FormPage {
  std::vector<TextRun> runs;  // in drawing order
};

// The fixed texts drawn on every form.
inline constexpr std::string_view kFormSubtitle = "Заявка на предоставление ипотечного кредита";
inline constexpr std::string_view kClientSignature = "Подпись клиента ____________________";
inline constexpr std::string_view kBankSignature = "Подпись сотрудника банка ___________";
inline constexpr std::string_view kDateLine = "Дата «___» __________ 20___ г.";
inline constexpr std::string_view kFormFooter =
    "Сформировано «Веллумарком» · подписи и даты заполняются от руки";

// The pages of `form` (at least one). The header stands on the first page only; a section title
// or a row that does not fit above the bottom margin starts a new page, and a row taller than a
// whole page is continued line by line over as many pages as it needs, label and value lines in
// step. The signature block follows the last row, on a page of its own when it does not fit.
std::vector<FormPage> lay_out_form(const BlankForm& form, const TextWidths& widths);

// The section title as printed: upper case by the full Unicode mapping ("ß" gives "SS").
std::string upper_case(std::string_view text);

}  // namespace vellumark
