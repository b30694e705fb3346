#pragma once
// The check of what the reader gave for a corpus text against its holder's true values, for the
// tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/records.h"
#include "ocr/corpus_files.h"
#include "ocr/corpus_verdicts.h"

namespace vellumark::test_support {

// Fails on each value of `fields` that is not `text`'s holder's true value and on each of the
// holder's values in its labelled place that `fields` lacks; `read` is the text the values were
// read from, told with the failures.
inline void expect_holders_values(const CorpusText& text, const std::vector<ExtractedField>& fields,
                                  bool phones, const std::string& read) {
  const Verdicts verdicts = judge(text.truth, fields, phones);
  for (const std::string& wrong : verdicts.wrong) {
    ADD_FAILURE() << text.truth.name << ": wrong " << wrong << "\nread from:\n" << read;
  }
  for (const std::string& lost : verdicts.lost) {
    ADD_FAILURE() << text.truth.name << ": lost " << lost << "\nread from:\n" << read;
  }
}

}  // namespace vellumark::test_support
