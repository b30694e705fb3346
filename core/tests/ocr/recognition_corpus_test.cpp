// The corpora of recognised texts with their holder's true values (ocr/corpus): every value the
// reader gives is the holder's true value, and every value standing in the holder's labelled place
// is given. The shared texts were written by people who did not write the reader, the own and
// the held-out ones from the layouts of real documents (core/tests/ocr/corpus/README.md).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/corpus_checks.h"
#include "ocr/corpus_files.h"
#include "ocr/corpus_truth.h"
#include "ocr/ocr_fields.h"

namespace vellumark {
namespace {

using test_support::CorpusText;

void expect_every_value_true(const std::string& folder) {
  const std::vector<CorpusText> texts = test_support::corpus_texts(folder);
  // A folder the test cannot find, or one emptied by mistake, must not pass as read.
  ASSERT_FALSE(texts.empty()) << "no corpus texts in " << test_support::corpus_folder(folder);
  const bool phones = test_support::phones_judged(texts);
  for (const CorpusText& text : texts) {
    test_support::expect_holders_values(text, parse_ocr_fields(text.text), phones, text.text);
  }
}

TEST(RecognitionCorpus, SharedTextsGiveTheHoldersTrueValuesAndLoseNone) {
  expect_every_value_true("shared");
}

TEST(RecognitionCorpus, OwnTextsGiveTheHoldersTrueValuesAndLoseNone) {
  expect_every_value_true("own");
}

// Written apart from the other texts, in two batches, each measured before the reader was tuned
// on it.
TEST(RecognitionCorpus, HeldOutTextsGiveTheHoldersTrueValuesAndLoseNone) {
  expect_every_value_true("holdout");
  expect_every_value_true("holdout2");
}

}  // namespace
}  // namespace vellumark
