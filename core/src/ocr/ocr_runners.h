#pragma once
// The two ways recognition runs an outside program and judges its result: `run_external` for the
// PDF utilities (pdftotext, pdftoppm), which count as successful when they print something even
// with an error code, and `run_tesseract`, which succeeds only with exit code 0. Both run the
// program through the process module: argument vector, no shell, the environment's time limit.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ocr/ocr_environment.h"

namespace vellumark {

// The longest recognised text that is kept, in bytes: stored with the document, sent to the page
// and searched for card values. A program's standard output is read up to one byte more (so a
// longer text is known to be cut) and the program is stopped there.
inline constexpr std::size_t kRecognisedTextCap = 256 * 1024;

// How Tesseract is run, worked out once per recognition.
struct TesseractSetup {
  std::filesystem::path exe;                          // the Tesseract program
  std::string lang;                                   // "-l" value: "rus+eng", "rus" or "eng"
  std::optional<std::filesystem::path> tessdata_dir;  // "--tessdata-dir" value, when one qualified
  std::optional<std::filesystem::path> exe_dir;       // the folder that holds `exe`
};

// Runs `program` with `args`. With `program_dir` the child runs in that folder and finds it first
// on its PATH. The descriptors `handed` are kept by the child (a document held open, which an
// argument names by its descriptor_path(), files/regular_file.h). Each run is given its own time
// limit or what is left of the environment's deadline, whichever is less (once the deadline has
// passed nothing starts), and the environment's memory limit. Success: exit code 0, or anything but
// white space on standard output whatever the code, or standard output past the cap (the program is
// then stopped and its output kept up to the cap); the result is the standard output (invalid UTF-8
// replaced). Failures: "не удалось запустить {program}: {os error}", the timeout text, the deadline
// text, "{program} прерван сигналом {N}" (also when it printed; for the signals a failed allocation
// ends a program by, SIGABRT, SIGSEGV, SIGBUS and SIGKILL, followed by ": вероятно, ему не хватило
// памяти (предел {M} МБ)"), the trimmed standard error, else "{program} завершился с ошибкой (код
// {N})".
Result<std::string> run_external(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::optional<std::filesystem::path>& program_dir,
                                 const OcrEnvironment& env, const std::vector<int>& handed = {});

// Runs Tesseract on one picture: "{picture} stdout -l {lang} [--tessdata-dir {dir}]", in its own
// folder, with the environment's extra variables and the descriptors `handed` (as run_external),
// under the same limits as run_external. Success
// only with exit code 0 (warnings on standard error do not matter), or standard output past the
// cap; the result is the standard output. Failures: "не удалось запустить Tesseract: {os
// error}", the timeout text, the deadline text, "Tesseract прерван сигналом {N}" (with the same
// word on memory as above), the trimmed standard error, the trimmed standard output, else
// "Tesseract завершился с ошибкой".
Result<std::string> run_tesseract(const TesseractSetup& setup, const std::filesystem::path& picture,
                                  const OcrEnvironment& env, const std::vector<int>& handed = {});

// The failure text of a recognition whose deadline has passed: "распознавание не уложилось в
// {N} с и было остановлено", N being the deadline's length in whole seconds.
std::string deadline_text(const OcrEnvironment& env);

}  // namespace vellumark
