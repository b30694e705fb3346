// How the reader of recognised texts does on corpora of documents with their holder's true values:
// every value given that is not the truth (wrong: it would reach a bank's form as the holder's)
// and every value the holder's labelled place holds that is not given (lost: the broker types it),
// by kind of document. A measure, not a test: the tests hold the corpora to no wrong and no lost
// value; this tool says how far a build is from that, to compare one build of the reader with
// another.
//
//   build/test/bench/recognition_corpus [--list | --values] [DIR...]
//   build/test/bench/recognition_corpus --layout FILE
//
// Each DIR holds NAME.txt (the recognised text) and NAME.truth (`key=value` a line: the value the
// reader must give; `key?=value`: a value it may give or not; a key not listed: none is right;
// "# kind: K" names the kind of document). A `kinds.txt` in DIR ("NAME KIND" a line) names the
// kinds of texts whose truths do not. Without a DIR, the project's corpora (core/tests/ocr/corpus:
// shared, own, holdout, holdout2). --list prints each wrong and lost value, --values each value
// given with its verdict (to compare what two builds give). --layout prints how the reader sees one
// text: each line with whose it is and how it reads, and the values given.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ocr/corpus_truth.h"
#include "ocr/corpus_verdicts.h"
#include "ocr/document_layout.h"
#include "ocr/ocr_fields.h"

namespace {

namespace fs = std::filesystem;
using vellumark::ExtractedField;
using vellumark::test_support::CorpusTruth;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Tally {
  int documents = 0;
  int given = 0;
  int wrong = 0;
  int lost = 0;
};

const char* owner_name(vellumark::LineOwner owner) {
  switch (owner) {
    case vellumark::LineOwner::holder:
      return "holder";
    case vellumark::LineOwner::organisation:
      return "organ.";
    case vellumark::LineOwner::issuer:
      return "issuer";
    case vellumark::LineOwner::other:
      return "OTHER";
  }
  return "?";
}

int print_layout(const fs::path& path) {
  const std::string text = read_file(path);
  const vellumark::DocumentLayout layout = vellumark::read_document_layout(text);
  std::printf("kind %d, %zu parts\n", static_cast<int>(layout.kind), layout.parts.size());
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const vellumark::LayoutLine& line = layout.lines[i];
    std::string marks;
    if (line.title) marks += "T";
    if (line.heading.style != vellumark::HeadingStyle::none) {
      marks += "H" + std::to_string(static_cast<int>(line.heading.style)) + "." +
               std::to_string(line.heading.depth);
    }
    if (line.signature) marks += "S";
    if (line.footer_like) marks += "f";
    if (line.issuer_label) marks += "I";
    if (line.organisation) marks += "O";
    if (line.job_label) marks += "J";
    std::printf("%-7s %-6s| %s\n", owner_name(layout.owners[i]), marks.c_str(),
                text.substr(line.begin, line.end - line.begin).c_str());
  }
  for (const ExtractedField& field : vellumark::parse_ocr_fields(text)) {
    std::printf("  %s=%s\n", field.field_id.c_str(), field.value.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--layout") return print_layout(argv[2]);
  bool list = false;
  bool values = false;
  std::vector<fs::path> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (arg == "--values") {
      values = true;
    } else {
      folders.emplace_back(arg);
    }
  }
  if (folders.empty()) {
    for (const char* name : {"shared", "own", "holdout", "holdout2"}) {
      folders.push_back(vellumark::test_support::corpus_folder(name));
    }
  }
  std::map<std::string, Tally> by_kind;
  Tally all;
  for (const fs::path& folder : folders) {
    std::vector<fs::path> texts;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".txt" &&
          fs::exists(fs::path(entry.path()).replace_extension(".truth"))) {
        texts.push_back(entry.path());
      }
    }
    std::sort(texts.begin(), texts.end());
    const auto kinds = vellumark::test_support::read_kinds(folder);
    std::vector<CorpusTruth> truths;
    for (const fs::path& text_path : texts) {
      truths.push_back(vellumark::test_support::read_truth(
          read_file(fs::path(text_path).replace_extension(".truth")), text_path.stem().string(),
          kinds));
    }
    const bool phone =
        std::any_of(truths.begin(), truths.end(), vellumark::test_support::names_phone);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const CorpusTruth& truth = truths[i];
      const std::string& name = truth.name;
      const std::vector<ExtractedField> fields = vellumark::parse_ocr_fields(read_file(texts[i]));
      const auto verdicts = vellumark::test_support::judge(truth, fields, phone);
      Tally& kind = by_kind[truth.kind];
      for (Tally* t : {&kind, &all}) {
        ++t->documents;
        t->given += static_cast<int>(verdicts.given);
        t->wrong += static_cast<int>(verdicts.wrong.size());
        t->lost += static_cast<int>(verdicts.lost.size());
      }
      if (values) {
        for (const ExtractedField& field : fields) {
          std::cout << "VALUE " << name << ": " << field.field_id << "=" << field.value << "\n";
        }
      }
      if (list) {
        for (const auto& w : verdicts.wrong) std::cout << "WRONG " << name << ": " << w << "\n";
        for (const auto& l : verdicts.lost) std::cout << "LOST  " << name << ": " << l << "\n";
      }
    }
  }
  std::printf("%-18s %9s %6s %6s %6s\n", "kind", "documents", "right", "wrong", "lost");
  for (const auto& [kind, t] : by_kind) {
    std::printf("%-18s %9d %6d %6d %6d\n", kind.c_str(), t.documents, t.given - t.wrong, t.wrong,
                t.lost);
  }
  std::printf("%-18s %9d %6d %6d %6d\n", "all", all.documents, all.given - all.wrong, all.wrong,
              all.lost);
  return 0;
}
