#pragma once
// Documents for recognition tests, drawn with cairo: a page of dark text on white as a PNG
// picture, as a scanned PDF (the page is a picture, no text layer) or as a PDF with a text layer.
// A page with no lines is blank.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumark::test_support {

using PageLines = std::vector<std::string>;

// A passport-like page: series and number, issue date, department code, SNILS and INN.
PageLines passport_page();

// A passport page as it is usually printed: the series in two pairs ("45 18 123456"), the issuing
// office, the date of issue, the department code and the place of birth.
PageLines passport_in_pairs_page();

// A passport's main page: the holder's name, sex, date and place of birth and the
// machine-readable lines of the passport 45 18 123456, issued 14.06.2018 by 770-001.
PageLines passport_main_page();

// A two-page income statement: the employer's ten-digit INN, the statement's own date of issue,
// the employee's INN and position, the monthly amounts with kopecks and the average monthly income.
std::vector<PageLines> income_statement_pages();

// An income statement on a bank's own form, issued for a co-borrower: the person's name, the
// employer, the position and the average monthly income; no INN, SNILS or passport.
PageLines bank_form_statement_page();

// An employment record extract: the employer with its INN on its line, the KPP on the next, and
// a table whose heading row ends "Должность Основание".
PageLines employment_record_page();

// An employment record extract printed record by record: a reception as "бухгалтер" on
// 01.02.2020, then a transfer to "главный бухгалтер" on 01.03.2022, each record with its date,
// its event, its position and its order.
PageLines employment_record_with_transfer_page();

// A bank's questionnaire whose labels carry their hints in brackets ("Место работы (полное
// наименование): ..."), the place of birth left blank beside its hint.
PageLines hinted_questionnaire_page();

// A bank's questionnaire listing every marital status, "не состоит в браке" ticked as "[x]", the
// others "[ ]"; the employer with its INN, the position.
PageLines questionnaire_page();

// A certificate from the place of work: the employer and the position, then the signer's block in
// the three ways it is printed: "Должность руководителя ______ / Петров П.П. /", "Лицо,
// подписавшее справку" with its own "Должность:", and a signature row "Должность ______ Подпись
// ______ ФИО ______".
PageLines employment_certificate_page();

// A bank's questionnaire: the borrower's employer and position, then "Сведения о супруге" with the
// spouse's.
PageLines questionnaire_with_spouse_page();

// An employment record extract whose last record is a dismissal: a reception as "бухгалтер" on
// 01.02.2020, the dismissal on 15.08.2024; the employer with its INN above the records, the SNILS.
PageLines record_ending_in_dismissal_page();

// A child's birth certificate: the child's name, date and place of birth, the parents' names.
PageLines birth_certificate_page();

// `lines` drawn as an A4 page at 200 dots per inch (1654 x 2339 pixels), one grey byte a pixel,
// row after row. Throws on failure.
std::vector<std::uint8_t> grey_page(const PageLines& lines);

// Writes `lines` as one A4-shaped PNG picture at 200 dots per inch. Throws on failure.
void write_png_page(const std::filesystem::path& path, const PageLines& lines);

// Writes `lines` as one A4-shaped PNG picture at 300 dots per inch, in letters of about 10
// points, as a scanner gives a form. Throws on failure.
void write_fine_png_page(const std::filesystem::path& path, const PageLines& lines);

// Writes `lines` as one A4-shaped PNG picture at 300 dots per inch, in letters of about 10 points
// or smaller so that the longest line and every line fit the page, as a scanner gives a printed
// document; a line of '=', '-' or '_' alone is drawn as the form's rule it stands for. Throws on
// failure.
void write_fitted_png_page(const std::filesystem::path& path, const PageLines& lines);

// Writes a PDF whose pages are pictures of `pages` (no text layer). Throws on failure.
void write_scanned_pdf(const std::filesystem::path& path, const std::vector<PageLines>& pages);

// Writes a PDF whose pages carry `pages` as real text. Throws on failure.
void write_text_pdf(const std::filesystem::path& path, const std::vector<PageLines>& pages);

// Writes a PDF of `count` pages, each carrying `lines` as real text. Throws on failure.
void write_long_text_pdf(const std::filesystem::path& path, const PageLines& lines, int count);

// Writes a one-page PDF `width` by `height` points with a drawing and no text. Throws on failure.
void write_drawing_pdf(const std::filesystem::path& path, double width, double height);

}  // namespace vellumark::test_support
