#pragma once
// The true values of a corpus document and the judgement of what the reader gave against them,
// for the corpus test and for the tool that measures a build on the corpora.
//
// A truth file holds one `key=value` a line (the value stands in the holder's labelled place, and
// the reader must give exactly it), `key?=value` (the holder's value, in a place no rule needs to
// read: giving it or none are both right), and comment lines beginning with '#', among them
// "# kind: K" (the kind of document) and "# scan" (the document is also drawn and read by
// Tesseract). A key the file does not name is one the document holds no value of the holder's for:
// any value given is wrong. The phone hint is judged only in a folder whose truths name it.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "ocr/recognised_fields.h"

namespace vellumark::test_support {

struct CorpusTruth {
  std::string name;
  std::string kind = "other";
  bool scan = false;                        // drawn and read by Tesseract too
  std::map<std::string, std::string> must;  // key=value
  std::map<std::string, std::string> may;   // key?=value
};

// What a document's values came to against its truth.
struct Verdicts {
  std::size_t given = 0;           // values given of the judged keys
  std::vector<std::string> wrong;  // "key: given (truth)" for each value that is not the truth
  std::vector<std::string> lost;   // "key: truth" for each `key=value` not given
};

inline std::string trimmed(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return std::string(s.substr(begin, end - begin + 1));
}

// The kinds a folder's `kinds.txt` names ("NAME KIND" a line, '#' beginning a comment line);
// none when it has none.
inline std::map<std::string, std::string> read_kinds(const std::filesystem::path& folder) {
  std::map<std::string, std::string> kinds;
  std::ifstream in(folder / "kinds.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string kind;
    if (fields >> name >> kind) kinds[name] = kind;
  }
  return kinds;
}

// The truth of the document `name` from its truth file's `text`; its kind from the file's "# kind:"
// line, else from `kinds`.
inline CorpusTruth read_truth(const std::string& text, const std::string& name,
                              const std::map<std::string, std::string>& kinds) {
  CorpusTruth truth;
  truth.name = name;
  if (const auto kind = kinds.find(name); kind != kinds.end()) truth.kind = kind->second;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = trimmed(line);
    if (line.empty()) continue;
    if (line.front() == '#') {
      const std::string comment = trimmed(std::string_view(line).substr(1));
      if (comment.starts_with("kind:")) truth.kind = trimmed(comment.substr(5));
      if (comment == "scan") truth.scan = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const bool optional = line[eq - 1] == '?';
    const std::string key = line.substr(0, optional ? eq - 1 : eq);
    (optional ? truth.may : truth.must)[key] = line.substr(eq + 1);
  }
  return truth;
}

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

}  // namespace vellumark::test_support
