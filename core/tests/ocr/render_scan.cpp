// Writes a recognition fixture for tests outside the test binary (the window tests):
//   render_scan passport-png FILE | passport-pdf FILE | text-pdf FILE | blank-png FILE
//             | passport-pairs-png FILE | statement-pdf FILE | large-passport-png FILE
//             | bank-statement-png FILE | dismissal-record-png FILE
//             | spouse-first-questionnaire-png FILE | passport-jpg FILE | five-page-scan-pdf FILE
// passport-jpg: the passport page as a JPEG, as a phone or a scanner saves one.
// five-page-scan-pdf: a scanned PDF of five pages (a passport, an income statement of two pages,
// a bank's statement form, a birth certificate), more than the program recognises.
// corpus:FOLDER/NAME: the recognition corpus's text NAME of FOLDER (core/tests/ocr/corpus) drawn
// as a printed page at 300 dpi.
// large-passport-png: the passport page enlarged four times (6,616 x 9,356 pixels), a scan larger
// than the program recognises or shows as it is.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/borrower_corpus.h"
#include "ocr/corpus_files.h"
#include "ocr/picture_fixtures.h"
#include "ocr/scan_fixtures.h"

int main(int argc, char** argv) {
  using namespace vellumark::test_support;
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: render_scan passport-png|passport-pdf|text-pdf|blank-png|"
                 "passport-pairs-png|statement-pdf|large-passport-png|bank-statement-png|"
                 "dismissal-record-png|spouse-first-questionnaire-png|passport-jpg|"
                 "five-page-scan-pdf|corpus:FOLDER/NAME FILE\n");
    return 2;
  }
  try {
    const std::string_view kind = argv[1];
    if (kind.starts_with("corpus:")) {
      const std::string_view name = kind.substr(7);
      const std::size_t slash = name.find('/');
      const std::filesystem::path text = slash == std::string_view::npos
                                             ? std::filesystem::path()
                                             : corpus_folder(std::string(name.substr(0, slash))) /
                                                   (std::string(name.substr(slash + 1)) + ".txt");
      if (!std::filesystem::is_regular_file(text)) {
        std::fprintf(stderr, "render_scan: no corpus text %s\n", text.c_str());
        return 2;
      }
      write_fitted_png_page(argv[2], lines_of(read_corpus_file(text)));
    } else if (std::strcmp(argv[1], "passport-png") == 0) {
      write_png_page(argv[2], passport_page());
    } else if (std::strcmp(argv[1], "passport-pdf") == 0) {
      write_scanned_pdf(argv[2], {passport_page()});
    } else if (std::strcmp(argv[1], "text-pdf") == 0) {
      write_text_pdf(argv[2], {passport_page()});
    } else if (std::strcmp(argv[1], "blank-png") == 0) {
      write_png_page(argv[2], {});
    } else if (std::strcmp(argv[1], "passport-pairs-png") == 0) {
      write_png_page(argv[2], passport_in_pairs_page());
    } else if (std::strcmp(argv[1], "statement-pdf") == 0) {
      write_scanned_pdf(argv[2], income_statement_pages());
    } else if (std::strcmp(argv[1], "bank-statement-png") == 0) {
      write_png_page(argv[2], bank_form_statement_page());
    } else if (std::strcmp(argv[1], "dismissal-record-png") == 0) {
      write_png_page(argv[2], record_ending_in_dismissal_page());
    } else if (std::strcmp(argv[1], "spouse-first-questionnaire-png") == 0) {
      write_fine_png_page(argv[2], corpus_document("questionnaire, spouse first").lines);
    } else if (std::strcmp(argv[1], "passport-jpg") == 0) {
      write_jpeg(argv[2], kPageWidth, kPageHeight, enlarged_page(passport_page(), 1, kPageWidth));
    } else if (std::strcmp(argv[1], "five-page-scan-pdf") == 0) {
      const std::vector<PageLines> statement = income_statement_pages();
      write_scanned_pdf(argv[2], {passport_page(), statement[0], statement[1],
                                  bank_form_statement_page(), birth_certificate_page()});
    } else if (std::strcmp(argv[1], "large-passport-png") == 0) {
      write_png(argv[2], kPageWidth * 4, kPageHeight * 4,
                enlarged_page(passport_page(), 4, kPageWidth * 4));
    } else {
      std::fprintf(stderr, "unknown fixture %s\n", argv[1]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_scan: %s\n", e.what());
    return 1;
  }
  return 0;
}
