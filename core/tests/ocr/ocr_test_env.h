#pragma once
// A recognition environment for tests with fake programs: nothing of the machine's own programs
// or language data is seen unless a test puts it there.

#include <filesystem>

#include "ocr/ocr_environment.h"

namespace vellumark::test_support {

// PATH is `root/bin` alone (fakes call other tools by absolute path), the scratch folder
// `root/scratch` (created), no fixed locations and a short time limit.
inline OcrEnvironment fake_ocr_environment(const std::filesystem::path& root) {
  OcrEnvironment env;
  env.path_variable = (root / "bin").string();
  env.scratch_root = root / "scratch";
  std::filesystem::create_directories(env.scratch_root);
  env.time_limit = std::chrono::seconds(5);
  return env;
}

}  // namespace vellumark::test_support
