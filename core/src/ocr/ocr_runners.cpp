#include "ocr/ocr_runners.h"

#include <fmt/format.h>

#include "base/process.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The program's environment changes for a program folder: that folder first on PATH. The
// caller's PATH comes from the recognition environment, not from the process, so what the
// lookup saw and what the child gets agree.
void put_folder_first(ProcessRequest& request, const fs::path& folder, const OcrEnvironment& env) {
  std::string path = folder.string();
  if (env.path_variable && !env.path_variable->empty()) path += ":" + *env.path_variable;
  request.env_changes.emplace_back("PATH", std::move(path));
  request.working_dir = folder;
}

// The text for a run that the time limit ended.
std::string timeout_text(std::string_view program, std::chrono::milliseconds limit) {
  return fmt::format("{} не завершился за {} с и был остановлен", program,
                     std::chrono::ceil<std::chrono::seconds>(limit).count());
}

std::string trimmed(const std::string& bytes) {
  return std::string(trim_unicode_space(repair_utf8(bytes)));
}

}  // namespace

Result<std::string> run_external(const fs::path& program, const std::vector<std::string>& args,
                                 const std::optional<fs::path>& program_dir,
                                 const OcrEnvironment& env) {
  const std::string program_text = repair_utf8(program.string());
  ProcessRequest request{program, args, std::nullopt, {}, env.time_limit};
  if (program_dir) put_folder_first(request, *program_dir, env);
  auto run = run_process(request);
  if (!run) return fail(fmt::format("не удалось запустить {}: {}", program_text, run.error()));
  if (run->timed_out) return fail(timeout_text(program_text, env.time_limit));
  if (!run->exit_code) {
    return fail(fmt::format("{} прерван сигналом {}", program_text, run->signal.value_or(0)));
  }
  std::string out = repair_utf8(run->out);
  if (*run->exit_code == 0 || !trim_unicode_space(out).empty()) return out;
  if (std::string err = trimmed(run->err); !err.empty()) return fail(err);
  return fail(fmt::format("{} завершился с ошибкой (код {})", program_text, *run->exit_code));
}

Result<std::string> run_tesseract(const TesseractSetup& setup, const fs::path& picture,
                                  const OcrEnvironment& env) {
  std::vector<std::string> args{picture.string(), "stdout", "-l", setup.lang};
  if (setup.tessdata_dir) {
    args.push_back("--tessdata-dir");
    args.push_back(setup.tessdata_dir->string());
  }
  ProcessRequest request{setup.exe, std::move(args), std::nullopt, {}, env.time_limit};
  if (setup.exe_dir) put_folder_first(request, *setup.exe_dir, env);
  for (const auto& [name, value] : env.tesseract_env) request.env_changes.emplace_back(name, value);
  auto run = run_process(request);
  if (!run) return fail(fmt::format("не удалось запустить Tesseract: {}", run.error()));
  if (run->timed_out) return fail(timeout_text("Tesseract", env.time_limit));
  if (!run->exit_code) {
    return fail(fmt::format("Tesseract прерван сигналом {}", run->signal.value_or(0)));
  }
  if (*run->exit_code == 0) return repair_utf8(run->out);
  if (std::string err = trimmed(run->err); !err.empty()) return fail(err);
  if (std::string out = trimmed(run->out); !out.empty()) return fail(out);
  return fail("Tesseract завершился с ошибкой");
}

}  // namespace vellumark
