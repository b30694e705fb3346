// The corpus of a borrower's documents read as texts: every value a document gives for a key
// whose place decides is the borrower's own, and none the document names in the borrower's place
// is lost.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "json/records_json.h"
#include "ocr/borrower_corpus.h"
#include "ocr/borrower_values_check.h"
#include "ocr/ocr_fields.h"

namespace vellumark {
namespace {

using test_support::borrower_corpus;
using test_support::CorpusDocument;

TEST(BorrowerValues, EveryDocumentOfTheCorpusGivesOnlyTheBorrowersValues) {
  for (const CorpusDocument& document : borrower_corpus()) {
    std::string text;
    for (const std::string& line : document.lines) text += line + "\n";
    test_support::expect_borrowers_values(document, text);
  }
}

// Income certificates of several years: the latest year's decides wherever it stands, and when
// the years cannot tell the latest one, nothing of the job or the income is given.
TEST(BorrowerValues, SeveralIncomeCertificatesGiveTheLatestYearsOrNone) {
  auto certificate = [](const std::string& year, const std::string& employer) {
    return "СПРАВКА О ДОХОДАХ И СУММАХ НАЛОГА\nФИЗИЧЕСКОГО ЛИЦА" + year +
           "\nРаботодатель: " + employer + "\nСреднемесячный доход: 100 000,00 руб.\n";
  };
  const struct {
    std::string text;
    std::string fields;
  } cases[] = {
      {certificate(" за 2025 год", "ООО Новое") + certificate(" за 2024 год", "ООО Старое"),
       R"({"employer":"ООО Новое","income":"100 000 ₽/мес"})"},
      {certificate(" за 2024 год", "ООО Старое") + certificate(" за 2025 год", "ООО Новое"),
       R"({"employer":"ООО Новое","income":"100 000 ₽/мес"})"},
      {certificate(" за 2025 год", "ООО Одно") + certificate(" за 2025 год", "ООО Другое"), "{}"},
      {certificate("", "ООО Одно") + certificate(" за 2025 год", "ООО Другое"), "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dump_compact(to_json(parse_ocr_fields(c.text))), c.fields);
  }
}

}  // namespace
}  // namespace vellumark
