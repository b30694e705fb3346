#pragma once
// The judgement of what the reader gave for a corpus text against its holder's true values: the
// keys the card takes, and the phone hint only in a folder whose truths name it.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "ocr/corpus_files.h"
#include "ocr/corpus_truth.h"
#include "ocr/recognised_fields.h"

namespace vellumark::test_support {

// What a document's values came to against its truth.
struct Verdicts {
  std::size_t given = 0;           // values given of the judged keys
  std::vector<std::string> wrong;  // "key: given (truth)" for each value that is not the truth
  std::vector<std::string> lost;   // "key: truth" for each `key=value` not given
};

// True when a truth of the folder names the phone hint, so that the folder's phones are judged.
inline bool names_phone(const CorpusTruth& truth) {
  return truth.must.contains(std::string(recognised_field::phone_hint)) ||
         truth.may.contains(std::string(recognised_field::phone_hint));
}

// `fields` judged against `truth` on every key the card takes, and the phone hint when `phone`.
inline Verdicts judge(const CorpusTruth& truth, const std::vector<ExtractedField>& fields,
                      bool phone) {
  std::map<std::string, std::string> given;
  for (const ExtractedField& field : fields) given[field.field_id] = field.value;
  Verdicts verdicts;
  for (std::string_view key_view : recognised_field::all) {
    const std::string key(key_view);
    if (key == recognised_field::phone_hint && !phone) continue;
    const auto must = truth.must.find(key);
    const auto may = truth.may.find(key);
    const auto value = given.find(key);
    if (value != given.end()) {
      ++verdicts.given;
      const bool right = (must != truth.must.end() && must->second == value->second) ||
                         (may != truth.may.end() && may->second == value->second);
      if (!right) {
        const std::string expected = must != truth.must.end() ? must->second
                                     : may != truth.may.end() ? may->second + " or none"
                                                              : "none";
        verdicts.wrong.push_back(key + ": " + value->second + " (truth: " + expected + ")");
      }
    } else if (must != truth.must.end()) {
      verdicts.lost.push_back(key + ": " + must->second);
    }
  }
  return verdicts;
}

// True when the phones of `texts` are judged: a truth among them names the phone hint.
inline bool phones_judged(const std::vector<CorpusText>& texts) {
  return std::any_of(texts.begin(), texts.end(),
                     [](const CorpusText& text) { return names_phone(text.truth); });
}

}  // namespace vellumark::test_support
