#pragma once
// How tests print and judge failures. A failure prints with both faces (`ASSERT_TRUE(done) <<
// done.error();`), so a failing test says what failed where; and a failure of the system is held
// to what the broker must read (the Russian cause) and what the log must keep (the system's own
// words). For tests only: the program never turns a failure into one plain text.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/os_error.h"

namespace vellumark {

// The trail's private names (base/log_names.h) print between ⟨ and ⟩, whole.
inline std::ostream& operator<<(std::ostream& out, const Failure& failure) {
  std::string trail;
  for (char c : failure.trail) {
    if (c == '\x0E') {
      trail += "⟨";
    } else if (c == '\x0F') {
      trail += "⟩";
    } else {
      trail += c;
    }
  }
  return out << "«" << failure.text << "» (trail: " << trail << ")";
}

inline void PrintTo(const Failure& failure, std::ostream* out) { *out << failure; }

// The words of Latin letters in a text the broker reads, other than the names of things the
// broker may meet in it (formats, services, packages): what is left is English that slipped
// through.
inline std::vector<std::string> english_words(std::string_view text) {
  static const std::vector<std::string_view> kNames = {
      "PDF",       "PNG", "JPEG", "TIFF",  "OCR", "CUPS", "cups",  "Tesseract",
      "tesseract", "ocr", "rus",  "https", "D",   "Bus",  "fonts", "liberation2"};
  std::vector<std::string> found;
  std::string word;
  auto flush = [&] {
    if (!word.empty() && std::find(kNames.begin(), kNames.end(), word) == kNames.end()) {
      found.push_back(word);
    }
    word.clear();
  };
  for (char c : text) {
    const bool latin = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (latin) {
      word.push_back(c);
    } else {
      flush();
    }
  }
  flush();
  // Numbers alone are no words.
  std::erase_if(found, [](const std::string& w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
  return found;
}

// Whether `failure` tells the broker `text` and keeps `words` (a component's own, as SQLite or
// the system put it) in its trail and out of the text.
inline ::testing::AssertionResult tells(const Failure& failure, std::string_view text,
                                        std::string_view words) {
  if (failure.text != text) {
    return ::testing::AssertionFailure()
           << failure << " tells the broker another text than «" << text << "»";
  }
  if (failure.trail.find(words) == std::string::npos) {
    return ::testing::AssertionFailure() << failure << " keeps no «" << words << "» in its trail";
  }
  return ::testing::AssertionSuccess();
}

// Whether `failure` tells the broker `prefix` and the Russian cause of `error_number`, with the
// system's own words for it at the end of the trail and nowhere in the text.
inline ::testing::AssertionResult tells_system_cause(const Failure& failure,
                                                     std::string_view prefix, int error_number) {
  const std::string text = std::string(prefix) + os_cause_text(error_number);
  const std::string words = os_error_text(error_number);
  if (failure.text != text) {
    return ::testing::AssertionFailure()
           << failure << " tells the broker another text than «" << text << "»";
  }
  if (!failure.trail.ends_with(words)) {
    return ::testing::AssertionFailure() << failure << " keeps no «" << words << "» in its trail";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vellumark
