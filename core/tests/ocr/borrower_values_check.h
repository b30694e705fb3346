#pragma once
// The check of a corpus document's values, for its text and for its scan read by Tesseract.

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "json/records_json.h"
#include "ocr/borrower_corpus.h"
#include "ocr/ocr_fields.h"

namespace vellumark::test_support {

// Fails on any value of kPlacedKeys that `text` gives and is not the borrower's, and on any of
// the borrower's values it does not give.
inline void expect_borrowers_values(const CorpusDocument& document, const std::string& text) {
  SCOPED_TRACE(document.name + ":\n" + text);
  const Json fields = to_json(parse_ocr_fields(text));
  for (const std::string& key : kPlacedKeys) {
    const auto truth = document.truth.find(key);
    if (truth == document.truth.end()) {
      EXPECT_FALSE(fields.contains(key)) << key << " is not the borrower's: " << fields.dump();
    } else {
      EXPECT_EQ(fields.value(key, std::string("(none)")), truth->second) << key;
    }
  }
}

}  // namespace vellumark::test_support
