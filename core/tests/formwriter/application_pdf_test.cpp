/*
 * Tests render_application_pdf and find_form_font by rendering BlankForms into a temporary folder
 * and reading the PDFs back with external tools: text in page order, document info, the fonts
 * list, a syntax check, and word boxes from pdftotext. The cases cover reading order and font
 * embedding, a fallback font for a missing character, wrapping by real glyph widths, a row spread
 * over pages, replacing an earlier file whole, a write that fails part way, and refusals that must
 * leave nothing behind. FontConfig builds a fontconfig setup limited to one folder, so the font
 * search can be tried on chosen fonts.
 */
#include "formwriter/application_pdf.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <regex>
#include <set>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "formwriter/form_font.h"
#include "formwriter/pdf_checks.h"
#include "formwriter/wrap_text.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::in_order;
using test_support::names_in;
using test_support::pdf_check;
using test_support::pdf_fonts;
using test_support::pdf_info;
using test_support::pdf_text;
using test_support::read_file;
using test_support::run_program;
using test_support::write_file;

// Bank, form title, edition line, then sections of label and value rows; the first test expects
// the edition printed before the title.
BlankForm sample_form() {
  return {"Банк «Тест»",
          "Анкета заёмщика",
          "редакция: 12.11",
          {{"Сведения о заявителе",
            {{"ФИО", "Лебедев Павел Ильич"}, {"Телефон", "+7 (900) 123-45-67"}}},
           {"Паспортные данные",
            {{"Серия и номер", "4510 123456"}, {"Кем выдан", "ОВД «Замоскворечье» г. Москвы"}}}}};
}

// Each test renders into "out", which does not exist yet, so every render must make the folder
// itself.
class ApplicationPdf : public ::testing::Test {
 protected:
  TempDir temp;
  fs::path target = temp.path() / "out" / "blank-test.pdf";
};

TEST_F(ApplicationPdf, TheFormReadsBackInOrderWithItsFontEmbedded) {
  ASSERT_TRUE(render_application_pdf(sample_form(), target)) << "render failed";
  // The folder was made for it, and nothing but the form is left in it.
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"blank-test.pdf"});
  // The folder made for the form is open to its owner only, 0700.
  EXPECT_EQ(fs::status(target.parent_path()).permissions(), fs::perms::owner_all);

  std::string missing;
  // Section headings come out in capitals, and the application heading, signature lines and footer
  // are added by the renderer; in_order reports the first string not found in order.
  EXPECT_TRUE(
      in_order(pdf_text(target),
               {"Банк «Тест»", "редакция: 12.11", "Анкета заёмщика",
                "Заявка на предоставление ипотечного кредита", "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ", "ФИО",
                "Лебедев Павел Ильич", "Телефон", "+7 (900) 123-45-67", "ПАСПОРТНЫЕ ДАННЫЕ",
                "Серия и номер", "4510 123456", "Кем выдан", "ОВД «Замоскворечье» г. Москвы",
                "Подпись клиента", "Дата «___»", "Подпись сотрудника банка", "Дата «___»",
                "Сформировано «Веллумарком» · подписи и даты заполняются от руки"},
               &missing))
      << "missing or out of order: " << missing << "\n"
      << pdf_text(target);

  // The check tool must exit 0 and print its no-errors line.
  const test_support::ProgramRun check = pdf_check(target);
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.out;

  const std::string info = pdf_info(target);
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Банк «Тест»\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
  // A4 is 595.276 x 841.89 pt, so the pattern checks the leading digits and accepts whatever
  // follows.
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595.2.* x 841.8.* pts \\(A4\\)")))
      << info;

  // One font, embedded (as a subset), and it is the one the search chose.
  const Result<FormFont> font = find_form_font();
  ASSERT_TRUE(font);
  const std::string fonts = pdf_fonts(target);
  // The "+" before the name is the subset tag form, and the three "yes" columns must all hold for
  // the one font.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+LiberationSerif .* yes +yes +yes"))) << fonts;
  // The family found by the search is the one the PDF embeds.
  EXPECT_EQ(font->family, "Liberation Serif");
}

TEST_F(ApplicationPdf, CapitalsWrapByTheFontsOwnWidthsAndStayOutOfTheValueColumn) {
  // Twelve capitals per word: three words fit the 84 mm label column by the fixed estimate, but
  // Cyrillic capitals print far wider than it guesses.
  const std::string word = "ЖИЛИЩНОСТРОИ";
  const std::string label = word + " " + word + " " + word;
  BlankForm form{"Банк", "Анкета заёмщика", "", {{"Раздел", {{label, "значение"}}}}};
  ASSERT_TRUE(render_application_pdf(form, target));
  // The fixed estimate fits all three words on one 84 mm line at 9 pt, which is exactly the guess
  // the renderer must not trust.
  EXPECT_EQ(wrap_text(label, 84, 9, EstimatedWidths()).size(), 1u);

  // Every word of the label column ends left of the value column at 108 mm (306.1 pt).
  const std::string boxes =
      run_program({"pdftotext", "-bbox", "-enc", "UTF-8", target.string(), "-"}).out;
  // Captures xMin, yMin and xMax of each box whose word is the repeated capitals word.
  const std::regex word_box("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>" +
                            word + "</word>");
  int seen = 0;
  std::set<std::string> lines;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word_box);
       it != std::sregex_iterator(); ++it) {
    ++seen;
    // 108 mm at 2.83465 pt per mm is 306.1 pt; every right edge must stay left of it.
    EXPECT_LT(std::stod((*it)[3]), 108 * 2.83465) << (*it)[0];
    // Boxes on one line share a yMin, so the count of distinct values is the number of lines.
    lines.insert((*it)[2]);
  }
  EXPECT_EQ(seen, 3) << boxes;
  EXPECT_EQ(lines.size(), 2u) << "the label should take two lines";
}

TEST_F(ApplicationPdf, ACharacterTheFormFontLacksIsSetInAFontThatHasIt) {
  // Liberation Serif has no ruble sign; an income recognised from a tax statement carries one.
  BlankForm form{
      "Банк", "Анкета заёмщика", "", {{"Доход", {{"Средний доход", "85 000 ₽/мес"}}}}};
  ASSERT_TRUE(render_application_pdf(form, target));
  // The ruble sign is still in the extracted text, not dropped or replaced.
  EXPECT_NE(pdf_text(target).find("85 000 ₽/мес"), std::string::npos);
  const std::string fonts = pdf_fonts(target);
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+LiberationSerif .* yes +yes +yes"))) << fonts;
  // Both fonts are embedded: Liberation Serif for the letters and DejaVu Serif for the sign it
  // lacks.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+DejaVuSerif .* yes +yes +yes"))) << fonts;
}

TEST_F(ApplicationPdf, ARowLongerThanAPageContinuesOnTheNextPages) {
  // One row whose label and value each hold 120 lines, far more than a page.
  std::string label;
  std::string value;
  for (int i = 1; i <= 120; ++i) {
    label += "Строка подписи " + std::to_string(i) + "\n";
    value += "значение " + std::to_string(i) + "\n";
  }
  BlankForm form{"Банк", "Анкета заёмщика", "", {{"Раздел", {{label, value}}}}};
  ASSERT_TRUE(render_application_pdf(form, target));
  // The row fills pages 2 and 3 and ends on page 4.
  EXPECT_TRUE(std::regex_search(pdf_info(target), std::regex("Pages: +4\n")));
  // The row starts on page 2; lines 54 and on are on page 3, label and value side by side.
  const std::string third = pdf_text(target, 3, 3);
  EXPECT_TRUE(std::regex_search(third, std::regex("^ *Строка подписи 54 +значение 54\n"))) << third;
  EXPECT_EQ(pdf_text(target, 2, 2).find("Строка подписи 54"), std::string::npos);
  const std::string fourth = pdf_text(target, 4, 4);
  EXPECT_TRUE(std::regex_search(fourth, std::regex("Строка подписи 120 +значение 120")));
  // The signature block follows the row's end on the last page.
  EXPECT_NE(fourth.find("Подпись клиента"), std::string::npos);
}

TEST_F(ApplicationPdf, AnEarlierFormIsReplacedWhole) {
  fs::create_directories(target.parent_path());
  // The old file is larger than the new form, so a form written over it in place would keep a tail
  // of x and fail the check.
  write_file(target, std::string(100'000, 'x'));
  ASSERT_TRUE(render_application_pdf(sample_form(), target));
  EXPECT_TRUE(read_file(target).starts_with("%PDF-"));
  EXPECT_EQ(pdf_check(target).exit_code, 0);
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"blank-test.pdf"});
}

// Runs `body` with files limited to `bytes`, so that writes beyond fail with EFBIG.
template <class Body>
void with_file_size_limit(rlim_t bytes, Body body) {
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
  // process; limit and signal are put back in reverse order after the body.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
}

TEST_F(ApplicationPdf, AFailedWriteLeavesTheEarlierFileAndNoTemporaryFile) {
  fs::create_directories(target.parent_path());
  write_file(target, "old form");
  Result<void> written;
  // 1000 bytes is less than the form needs, and the limit holds for every file the process writes
  // while the body runs.
  with_file_size_limit(1000, [&] { written = render_application_pdf(sample_form(), target); });
  ASSERT_FALSE(written);
  EXPECT_TRUE(tells_system_cause(written.error(), "", EFBIG));
  // The earlier form is untouched and no temporary file is left beside it.
  EXPECT_EQ(read_file(target), "old form");
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"blank-test.pdf"});
}

TEST_F(ApplicationPdf, RefusalsNameTheirCauseAndWriteNothing) {
  const fs::path not_a_font = temp.path() / "broken.ttf";
  write_file(not_a_font, "this is no font");
  write_file(temp.path() / "plain-file", "x");
  // The system's own font serves rows that must fail for some other reason; dereferencing requires
  // the search to succeed.
  const FormFont good = *find_form_font();
  const struct {
    const char* what;
    BlankForm form;
    fs::path path;
    FormFont font;
    std::string message;  // a regular expression
  } cases[] = {
      {"a missing font file",
       sample_form(),
       target,
       {temp.path() / "gone.ttf", 0, "X"},
       "не удалось прочитать шрифт .*/gone.ttf: " + os_cause_text(ENOENT)},
      {"a file that is no font",
       sample_form(),
       target,
       {not_a_font, 0, "X"},
       "не удалось прочитать шрифт .*/broken.ttf: файл шрифта повреждён — переустановите шрифты "
       "\\(пакет fonts-liberation2\\)"},
      {"a folder that cannot be made", sample_form(), temp.path() / "plain-file" / "x" / "b.pdf",
       good, os_cause_text(ENOTDIR)},
  };
  // A form without sections is refused before anything is made.
  const Result<void> empty = render_application_pdf({"Банк", "Анкета", "", {}}, target, good);
  // A form with no sections is refused with a fixed text.
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "бланк без разделов не печатается");
  // Even the "out" folder is not made for it.
  EXPECT_FALSE(fs::exists(target.parent_path()));
  // Each refusal's text is matched whole against the row's pattern, and the target path must not
  // exist afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result<void> written = render_application_pdf(c.form, c.path, c.font);
    ASSERT_FALSE(written);
    EXPECT_TRUE(std::regex_match(written.error().text, std::regex(c.message))) << written.error();
    EXPECT_FALSE(fs::exists(c.path));
  }
}

// A fontconfig configuration that knows only the fonts in `folder`.
struct FontConfig {
  // FcConfigCreate gives a configuration with no fonts; an empty folder path leaves it that way,
  // otherwise the folder's fonts are added.
  explicit FontConfig(const fs::path& folder) : config(FcConfigCreate()) {
    if (!folder.empty()) {
      FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
    }
  }
  // A FontConfig passed as a temporary lives until the end of the full expression, so the search
  // is done before the config is destroyed.
  ~FontConfig() { FcConfigDestroy(config); }
  FcConfig* config;
};

TEST(FormFontSearch, TakesTheFirstFamilyWithCyrillicLettersInItsOrder) {
  TempDir temp;
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  // The test needs the system's DejaVu fonts installed at this path.
  ASSERT_TRUE(fs::exists(dejavu / "DejaVuSans.ttf"));
  fs::create_directories(temp.path() / "sans");
  fs::copy_file(dejavu / "DejaVuSans.ttf", temp.path() / "sans" / "DejaVuSans.ttf");
  fs::copy_file(dejavu / "DejaVuSans-Bold.ttf", temp.path() / "sans" / "DejaVuSans-Bold.ttf");

  const Result<FormFont> system = find_form_font();
  ASSERT_TRUE(system) << system.error();
  EXPECT_EQ(system->family, "Liberation Serif");
  EXPECT_EQ(system->file.filename(), "LiberationSerif-Regular.ttf");

  // The DejaVu folder holds both Serif and Sans, and Serif is chosen, as the order of families
  // requires.
  const Result<FormFont> serif = find_form_font(FontConfig(dejavu).config);
  ASSERT_TRUE(serif) << serif.error();
  EXPECT_EQ(serif->family, "DejaVu Serif");
  EXPECT_EQ(serif->file.filename(), "DejaVuSerif.ttf");

  // With only the Sans files copied there, the last family in the order is taken.
  const Result<FormFont> sans = find_form_font(FontConfig(temp.path() / "sans").config);
  ASSERT_TRUE(sans) << sans.error();
  EXPECT_EQ(sans->family, "DejaVu Sans");
  EXPECT_EQ(sans->file.filename(), "DejaVuSans.ttf");

  // With no fonts at all the search fails with a text naming the families it tried, in order.
  const Result<FormFont> none = find_form_font(FontConfig({}).config);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text,
            "не найден системный шрифт с кириллицей (Liberation Serif/DejaVu Serif/DejaVu Sans)");
}

}  // namespace
}  // namespace vellumark
