#pragma once
// The true values of a corpus document and the judgement of what the reader gave against them,
// for the corpus test and for the tool that measures a build on the corpora.
//
// A truth file holds one `key=value` a line (the value stands in the holder's labelled place, and
// the reader must give exactly it), `key?=value` (the holder's value, in a place no rule needs to
// read: giving it or none are both right), and comment lines beginning with '#', among them
// "# kind: K" (the kind of document) and "# scan" (the document is also drawn and read by
// Tesseract). A key the file does not name is one the document holds no value of the holder's for:
// any value given is wrong.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::test_support {

struct CorpusTruth {
  std::string name;
  std::string kind = "other";
  bool scan = false;                        // drawn and read by Tesseract too
  std::map<std::string, std::string> must;  // key=value
  std::map<std::string, std::string> may;   // key?=value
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

}  // namespace vellumark::test_support
