#pragma once
// A recognition environment for tests with fake programs: nothing of the machine's own programs,
// language data or temporary folder is seen unless a test puts it there.

#include <filesystem>

#include "ocr/ocr_environment.h"

namespace vellumark::test_support {

// PATH is `root/bin` alone (fakes call other tools by absolute path), the temporary folder
// `root/tmp` (created), no fixed locations, a short time limit, and the present moment at
// 1,700,000,000.
inline OcrEnvironment fake_ocr_environment(const std::filesystem::path& root) {
  OcrEnvironment env;
  env.path_variable = (root / "bin").string();
  env.temp_root = root / "tmp";
  std::filesystem::create_directories(env.temp_root);
  env.time_limit = std::chrono::seconds(5);
  env.now_unix_seconds = 1'700'000'000;
  return env;
}

}  // namespace vellumark::test_support
