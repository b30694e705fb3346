#pragma once
// The texts of the recognition corpora kept in core/tests/ocr/corpus, each with its truth (see
// ocr/corpus_truth.h for the truth files).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ocr/corpus_truth.h"

namespace vellumark::test_support {

struct CorpusText {
  std::string text;
  CorpusTruth truth;
};

// The folder of the corpus `name` ("shared", "own").
inline std::filesystem::path corpus_folder(const std::string& name) {
  return std::filesystem::path(VELLUMARK_RECOGNITION_CORPUS) / name;
}

inline std::string read_corpus_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every text of the corpus `name` that has a truth file, in the order of their names.
inline std::vector<CorpusText> corpus_texts(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = corpus_folder(name);
  std::vector<fs::path> paths;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    fs::path truth = entry.path();
    truth.replace_extension(".truth");
    if (entry.path().extension() == ".txt" && fs::exists(truth)) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  const auto kinds = read_kinds(folder);
  std::vector<CorpusText> texts;
  for (const fs::path& path : paths) {
    fs::path truth = path;
    truth.replace_extension(".truth");
    texts.push_back(
        {read_corpus_file(path), read_truth(read_corpus_file(truth), path.stem().string(), kinds)});
  }
  return texts;
}

// `text` cut into its lines, without their line breaks.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vellumark::test_support
