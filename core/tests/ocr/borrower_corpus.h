#pragma once
// Realistic documents of a borrower's file, each with the values that are truly the borrower's:
// questionnaires with a spouse's, a co-borrower's and a previous job's sections, work
// certificates with their signers and letterheads, income certificates of one and of two years,
// employment records as tables and as paragraphs, work-book pages. Read by the tests as texts and,
// some of them, drawn as scans and read by the machine's Tesseract.

#include <map>
#include <string>
#include <vector>

namespace vellumark::test_support {

struct CorpusDocument {
  std::string name;
  std::vector<std::string> lines;
  // The borrower's true values of the keys a document's places decide (employer, position,
  // income, email); a key absent is one the document does not give in the borrower's place.
  std::map<std::string, std::string> truth;
};

const std::vector<CorpusDocument>& borrower_corpus();

// The corpus document of `name`. Throws when there is none.
const CorpusDocument& corpus_document(const std::string& name);

// The keys whose values a document gives by whose place they stand in.
inline const std::vector<std::string> kPlacedKeys = {"employer", "position", "income", "email"};

}  // namespace vellumark::test_support
