/*
 * Treats each line holding the certificate title as the start of an income certificate, together
 * with the year named on that line or the two after it, then returns the bytes from the latest
 * year's title to the next title or the text's end.
 */
#include "ocr/income_certificates.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/text.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kCertificateTitle = "справка о доходах";

// The lines after a certificate's title that may still carry its year ("ФИЗИЧЕСКОГО ЛИЦА за 2024
// год № 118").
constexpr int kLinesOfTheTitle = 3;

struct Certificate {
  std::size_t begin = 0;  // the byte its title's line begins at
  int year = 0;           // 0 when its title names none
};

// The year "за DDDD" names in the lower-case `line`; 0 when none.
int year_named(std::string_view lower) {
  constexpr std::string_view kFor = "за ";
  for (std::size_t at = lower.find(kFor); at != std::string_view::npos;
       at = lower.find(kFor, at + 1)) {
    const std::size_t digits = at + kFor.size();
    // The year must be exactly four digits, so "за 20245" names no year.
    if (matches_at(lower, digits, "DDDD") && !digit_at(lower, digits + 4)) {
      return std::stoi(std::string(lower.substr(digits, 4)));
    }
  }
  return 0;
}

std::vector<Certificate> certificates(std::string_view t) {
  std::vector<Certificate> found;
  int lines_of_title = 0;
  for (std::size_t begin = 0; begin < t.size();) {
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    const std::string lower = lower_case(t.substr(begin, end - begin));
    if (lower.find(kCertificateTitle) != std::string::npos) {
      found.push_back({begin});
      lines_of_title = kLinesOfTheTitle;
    }
    if (lines_of_title > 0) {
      --lines_of_title;
      // Only the first year found is kept, and each title line restarts the count, so its own line
      // and the two after it are read.
      if (found.back().year == 0) found.back().year = year_named(lower);
    }
    begin = end + 1;
  }
  return found;
}

}  // namespace

std::optional<std::string_view> latest_income_certificate(std::string_view t) {
  const std::vector<Certificate> found = certificates(t);
  // With one certificate or none, the whole text is returned, even when no year is named.
  if (found.size() < 2) return t;
  std::size_t latest = 0;
  int repeats = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i].year == 0) return std::nullopt;
    if (found[i].year > found[latest].year) {
      latest = i;
      repeats = 0;
    } else if (i != latest && found[i].year == found[latest].year) {
      ++repeats;
    }
  }
  if (repeats > 0) return std::nullopt;
  const std::size_t end = latest + 1 < found.size() ? found[latest + 1].begin : t.size();
  return t.substr(found[latest].begin, end - found[latest].begin);
}

}  // namespace vellumark
