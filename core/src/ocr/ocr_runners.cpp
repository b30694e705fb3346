#include "ocr/ocr_runners.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <signal.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>

#include "base/log_names.h"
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

// One kind of complaint a recognition program prints, known by any of its marks, and what the
// broker reads for it.
struct Complaint {
  std::initializer_list<std::string_view> marks;
  std::string_view text;
};

// What poppler's pdftotext and pdftoppm say about a file they cannot read, first match wins.
const Complaint kPdfComplaints[] = {
    {{"Incorrect password", "Permission Error"},
     "PDF защищён паролем — сохраните копию без пароля и импортируйте её"},
    {{"Syntax Error", "Internal Error", "May not be a PDF", "xref", "trailer"},
     "файл повреждён или это не PDF — откройте его в программе просмотра, сохраните заново как "
     "PDF и импортируйте снова"},
};

// What Tesseract says about a picture or its language data, first match wins.
const Complaint kTesseractComplaints[] = {
    {{"Failed loading language", "Error opening data file", "couldn't load any languages"},
     "у Tesseract нет данных русского языка — установите пакет tesseract-ocr-rus"},
    {{"cannot be read", "pixRead", "Unsupported image", "findFileFormat", "Error in"},
     "картинка повреждена или Tesseract не читает её формат — сохраните её заново как PNG или "
     "JPEG и импортируйте снова"},
};

// The arguments of a run that name a client's file (the document, its page images), which the
// log names as it names every path; option words and the programs' own folders stay.
using PrivateArgs = std::vector<std::string>;

// The arguments of a PDF utility that name files: those with a "/" in them.
PrivateArgs paths_among(const std::vector<std::string>& args) {
  PrivateArgs paths;
  std::copy_if(args.begin(), args.end(), std::back_inserter(paths),
               [](const std::string& arg) { return arg.find('/') != std::string::npos; });
  return paths;
}

// A run of `program` with `args`, as the log names the step.
std::string run_step(const fs::path& program, const std::vector<std::string>& args,
                     const PrivateArgs& private_args) {
  std::vector<std::string> shown;
  for (const std::string& arg : args) {
    const bool named =
        std::find(private_args.begin(), private_args.end(), arg) != private_args.end();
    shown.push_back(named ? private_name(arg) : arg);
  }
  return fmt::format("run {} {}", program.string(), fmt::join(shown, " "));
}

// What a program said, for the trail: a file of `private_args` it quotes ("Couldn't open file
// '/…/doc.pdf'") is marked as in the step.
std::string said_for_trail(std::string said, const PrivateArgs& private_args) {
  for (const std::string& arg : private_args) {
    if (arg.empty()) continue;
    const std::string marked = private_name(arg);
    for (std::size_t at = said.find(arg); at != std::string::npos;
         at = said.find(arg, at + marked.size())) {
      said.replace(at, arg.size(), marked);
    }
  }
  return said;
}

// The failure of the run `step` (run_step) whose program printed `said` (its trimmed standard
// error, or output): the broker's text by the first complaint whose mark it holds, else
// `otherwise`; `logged`, what the log may keep of the program's words, after the step in the
// trail.
Failure complaint_failure(std::span<const Complaint> complaints, std::string_view otherwise,
                          std::string_view step, const std::string& said, std::string logged) {
  std::string_view text = otherwise;
  for (const Complaint& complaint : complaints) {
    const bool found =
        std::any_of(complaint.marks.begin(), complaint.marks.end(),
                    [&](std::string_view mark) { return said.find(mark) != std::string::npos; });
    if (found) {
      text = complaint.text;
      break;
    }
  }
  return Failure(std::string(text), std::move(logged)).within(step);
}

// How long the next run may take: its own limit, or what is left of the deadline when that is
// less (`by_deadline` then says so).
struct RunTime {
  std::chrono::milliseconds limit;
  bool by_deadline = false;
};

// The time of the next run, or the deadline text when no time is left.
Result<RunTime> next_run_time(const OcrEnvironment& env) {
  using namespace std::chrono;
  const steady_clock::time_point now = steady_clock::now();
  if (now >= env.deadline) return fail(deadline_text(env));
  if (env.deadline - now >= env.time_limit) return RunTime{env.time_limit, false};
  return RunTime{ceil<milliseconds>(env.deadline - now), true};
}

// The request for `program` with the run's limits and the descriptors it keeps.
ProcessRequest request_for(const fs::path& program, std::vector<std::string> args,
                           const RunTime& time, const OcrEnvironment& env,
                           const std::vector<int>& handed) {
  ProcessRequest request{program, std::move(args), std::nullopt, {}, time.limit};
  request.output_cap = kRecognisedTextCap + 1;
  request.memory_limit = env.memory_limit;
  request.handed_descriptors = handed;
  return request;
}

// The failure text of a run that a signal ended (not the time limit's or the cap's kill of ours).
// A failed allocation past the memory limit ends a program by one of these: an uncaught
// std::bad_alloc aborts, an unchecked null pointer faults, and the system's last resort kills.
std::string signal_text(std::string_view program, int signal, const OcrEnvironment& env) {
  if (signal == SIGABRT || signal == SIGSEGV || signal == SIGBUS || signal == SIGKILL) {
    return fmt::format("{} прерван сигналом {}: вероятно, ему не хватило памяти (предел {} МБ)",
                       program, signal, env.memory_limit >> 20);
  }
  return fmt::format("{} прерван сигналом {}", program, signal);
}

// The failure text of a run the time limit or the deadline ended.
std::string ended_by_time(std::string_view program, const RunTime& time,
                          const OcrEnvironment& env) {
  return time.by_deadline ? deadline_text(env) : timeout_text(program, time.limit);
}

}  // namespace

std::string deadline_text(const OcrEnvironment& env) {
  return fmt::format("распознавание не уложилось в {} с и было остановлено",
                     std::chrono::ceil<std::chrono::seconds>(env.deadline_length).count());
}

Result<std::string> run_external(const fs::path& program, const std::vector<std::string>& args,
                                 const std::optional<fs::path>& program_dir,
                                 const OcrEnvironment& env, const std::vector<int>& handed) {
  const std::string program_text = repair_utf8(program.string());
  const PrivateArgs private_args = paths_among(args);
  const std::string step = run_step(program, args, private_args);
  auto time = next_run_time(env);
  if (!time) return fail(time.error());
  ProcessRequest request = request_for(program, args, *time, env, handed);
  if (program_dir) put_folder_first(request, *program_dir, env);
  auto run = run_process(request);
  if (!run)
    return fail(run.error().prefixed(fmt::format("не удалось запустить {}: ", program_text)));
  if (run->output_capped) return repair_utf8(run->out);
  if (run->timed_out) {
    return fail(Failure(ended_by_time(program_text, *time, env)).within(step));
  }
  if (!run->exit_code) {
    return fail(Failure(signal_text(program_text, run->signal.value_or(0), env)).within(step));
  }
  std::string out = repair_utf8(run->out);
  if (*run->exit_code == 0 || !trim_unicode_space(out).empty()) return out;
  if (std::string err = trimmed(run->err); !err.empty()) {
    return fail(complaint_failure(
        kPdfComplaints,
        fmt::format(
            "{} не смог прочитать файл — повторите; если не пройдёт, напишите в «Поддержку»",
            repair_utf8(program.filename().string())),
        step, err, said_for_trail(err, private_args)));
  }
  return fail(
      Failure(fmt::format("{} завершился с ошибкой (код {})", program_text, *run->exit_code))
          .within(step));
}

Result<std::string> run_tesseract(const TesseractSetup& setup, const fs::path& picture,
                                  const OcrEnvironment& env, const std::vector<int>& handed) {
  std::vector<std::string> args{picture.string(), "stdout", "-l", setup.lang};
  if (setup.tessdata_dir) {
    args.push_back("--tessdata-dir");
    args.push_back(setup.tessdata_dir->string());
  }
  const std::string step = run_step(setup.exe, args, {picture.string()});
  auto time = next_run_time(env);
  if (!time) return fail(time.error());
  ProcessRequest request = request_for(setup.exe, std::move(args), *time, env, handed);
  if (setup.exe_dir) put_folder_first(request, *setup.exe_dir, env);
  for (const auto& [name, value] : env.tesseract_env) request.env_changes.emplace_back(name, value);
  auto run = run_process(request);
  if (!run) return fail(run.error().prefixed("не удалось запустить Tesseract: "));
  if (run->output_capped) return repair_utf8(run->out);
  if (run->timed_out) return fail(Failure(ended_by_time("Tesseract", *time, env)).within(step));
  if (!run->exit_code) {
    return fail(Failure(signal_text("Tesseract", run->signal.value_or(0), env)).within(step));
  }
  if (*run->exit_code == 0) return repair_utf8(run->out);
  constexpr std::string_view kFailed =
      "Tesseract не смог распознать файл — повторите; если не пройдёт, напишите в «Поддержку»";
  if (std::string err = trimmed(run->err); !err.empty()) {
    return fail(complaint_failure(kTesseractComplaints, kFailed, step, err,
                                  said_for_trail(err, {picture.string()})));
  }
  // Without a word on standard error, what it printed is what it read of the document: the
  // broker's text may come from it, the log keeps only its length.
  if (std::string out = trimmed(run->out); !out.empty()) {
    return fail(complaint_failure(
        kTesseractComplaints, kFailed, step, out,
        fmt::format("it printed {} bytes of recognised text and no error", out.size())));
  }
  return fail(Failure("Tesseract завершился с ошибкой").within(step));
}

}  // namespace vellumark
