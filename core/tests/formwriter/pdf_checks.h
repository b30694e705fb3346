#pragma once
// Reading a written PDF back with the tools a broker's system has: poppler's pdftotext,
// pdffonts and pdfinfo, and qpdf's structural check.

#include <filesystem>
#include <string>
#include <vector>

#include "commands/run_program.h"

namespace vellumark::test_support {

// The text of the pages from `first` to `last` (0: to the end), lines as laid out.
inline std::string pdf_text(const std::filesystem::path& pdf, int first = 1, int last = 0) {
  std::vector<std::string> argv{"pdftotext", "-layout", "-enc",
                                "UTF-8",     "-f",      std::to_string(first)};
  if (last > 0) argv.insert(argv.end(), {"-l", std::to_string(last)});
  argv.insert(argv.end(), {pdf.string(), "-"});
  return run_program(argv).out;
}

inline std::string pdf_info(const std::filesystem::path& pdf) {
  return run_program({"pdfinfo", "-enc", "UTF-8", pdf.string()}).out;
}

inline std::string pdf_fonts(const std::filesystem::path& pdf) {
  return run_program({"pdffonts", pdf.string()}).out;
}

// qpdf --check: exit code 0 and its report.
inline ProgramRun pdf_check(const std::filesystem::path& pdf) {
  return run_program({"qpdf", "--check", pdf.string()});
}

// True when `needles` occur in `text` in this order.
inline bool in_order(const std::string& text, const std::vector<std::string>& needles,
                     std::string* missing = nullptr) {
  std::size_t from = 0;
  for (const std::string& needle : needles) {
    std::size_t at = text.find(needle, from);
    if (at == std::string::npos) {
      if (missing) *missing = needle;
      return false;
    }
    from = at + needle.size();
  }
  return true;
}

}  // namespace vellumark::test_support
