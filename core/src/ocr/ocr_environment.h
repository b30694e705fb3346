#pragma once
// Everything text recognition reads from outside the document: the environment variables, the
// places where the programs and their language data may lie, the scratch folder, and the time and
// memory limits of one program run. Gathered once per recognition by the caller, so tests can set
// every part of it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumark {

// The most address space one recognition program (tesseract, pdftotext, pdftoppm) may take. A
// page at the largest size Tesseract is given (picture_size.h) takes about half of it; a program
// past it is stopped by its failed allocations instead of taking the machine's memory. Not much
// lower: Tesseract short of memory may end with success and an empty text.
inline constexpr std::uint64_t kRecognitionMemory = 1ull << 30;

// The fixed parts of recognition's setup, kept in the application context so that tests can
// replace them: the distribution's places for Tesseract and its language data, extra variables
// for Tesseract runs and the time and memory limits of one run.
struct OcrSettings {
  // The program's own resource folder, when the package ships recognition tools in one.
  std::optional<std::filesystem::path> resource_dir;
  std::vector<std::filesystem::path> tesseract_locations{"/usr/local/bin/tesseract",
                                                         "/usr/bin/tesseract"};
  std::vector<std::filesystem::path> system_tessdata_dirs{"/usr/local/share/tessdata",
                                                          "/usr/share/tesseract-ocr/5/tessdata",
                                                          "/usr/share/tesseract-ocr/4.00/tessdata"};
  // One thread per Tesseract run: its OpenMP threads spin on a busy machine (a page took tens of
  // seconds instead of one) and fight each other when the pages of a scan run at once (see
  // core/bench/ocr_bench.cpp).
  std::vector<std::pair<std::string, std::string>> tesseract_env{{"OMP_THREAD_LIMIT", "1"}};
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
  std::uint64_t memory_limit = kRecognitionMemory;
  // How long one whole import may take until its answer, all its program runs together: a PDF
  // that keeps each of three programs busy up to its own limit must not hold the command worker
  // three times as long.
  std::chrono::milliseconds import_limit{std::chrono::seconds(120)};
};

struct OcrEnvironment {
  // The folder of recognition tools shipped with the program (ocr_resources_dir), if any.
  std::optional<std::filesystem::path> resources_dir;
  std::optional<std::string> path_variable;    // PATH; nullopt when unset
  std::optional<std::string> tesseract_path;   // TESSERACT_PATH; nullopt when unset
  std::optional<std::string> tessdata_prefix;  // TESSDATA_PREFIX; nullopt when unset
  // Where Tesseract is looked for when neither the variable, the resources nor PATH have it.
  std::vector<std::filesystem::path> tesseract_locations;
  // Language-data folders tried after every other candidate (the distribution's own).
  std::vector<std::filesystem::path> system_tessdata_dirs;
  // Extra environment for Tesseract runs (e.g. its thread limit), set over the inherited one.
  std::vector<std::pair<std::string, std::string>> tesseract_env;
  // The program's own scratch folder ("scratch" in the data folder): each run that needs files
  // (page images, a scaled picture) makes a private folder of its own here and removes it again;
  // what a killed run leaves is cleared at the next start (remove_scratch_folders).
  std::filesystem::path scratch_root;
  // How long one program run may take before it is killed.
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
  // The most address space one program run may take, in bytes.
  std::uint64_t memory_limit = kRecognitionMemory;
  // When the whole recognition must be over (steady clock), and how long it was given: a run
  // gets at most what is left, and none starts once it has passed.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::chrono::milliseconds deadline_length = std::chrono::hours(24);
};

}  // namespace vellumark
