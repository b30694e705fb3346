#include "ocr/ocr_runners.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/log_line.h"
#include "base/temp_dir.h"
#include "ocr/ocr_test_env.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::fake_ocr_environment;
using test_support::read_file;
using test_support::write_fake_program;

namespace fs = std::filesystem;

class OcrRunners : public ::testing::Test {
 protected:
  OcrRunners() : env(fake_ocr_environment(dir.path())) {}
  fs::path fake(const std::string& body) {
    return write_fake_program(dir.path() / "bin", "prog", body);
  }
  TempDir dir{"vellumark-runners"};
  OcrEnvironment env;
};

struct RunCase {
  const char* body;
  const char* result;          // success text, or nullptr
  const char* error;           // failure text ("{}" stands for the program's path), or nullptr
  const char* said = nullptr;  // the program's own words, which end the failure's trail
};

// What the broker reads when poppler or Tesseract complain.
constexpr const char* kDamagedPdf =
    "файл повреждён или это не PDF — откройте его в программе просмотра, сохраните заново как PDF "
    "и импортируйте снова";
constexpr const char* kLockedPdf =
    "PDF защищён паролем — сохраните копию без пароля и импортируйте её";
constexpr const char* kPdfOther =
    "prog не смог прочитать файл — повторите; если не пройдёт, напишите в «Поддержку»";
constexpr const char* kPictureTesseractCannotRead =
    "картинка повреждена или Tesseract не читает её формат — сохраните её заново как PNG или JPEG "
    "и импортируйте снова";
constexpr const char* kNoLanguage =
    "у Tesseract нет данных русского языка — установите пакет tesseract-ocr-rus";
constexpr const char* kTesseractOther =
    "Tesseract не смог распознать файл — повторите; если не пройдёт, напишите в «Поддержку»";

// Checks a run's outcome against its case: the value, or the broker's text, the program's words at
// the end of the trail and the command line before them.
template <class Outcome>
void expect_outcome(const RunCase& c, const Outcome& result, const fs::path& program) {
  if (c.result != nullptr) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.result);
    return;
  }
  ASSERT_FALSE(result.has_value()) << *result;
  EXPECT_EQ(result.error().text, fmt::format(fmt::runtime(c.error), program.string()));
  if (c.said != nullptr) {
    EXPECT_TRUE(result.error().trail.starts_with("run " + program.string())) << result.error();
    EXPECT_TRUE(result.error().trail.ends_with(c.said)) << result.error();
  }
}

// The limit leaves a busy machine time to start a shell; only the hanging programs reach it.
constexpr std::chrono::seconds kFakeProgramLimit{3};

TEST_F(OcrRunners, PdfUtilitiesSucceedWhenTheyPrintWhateverTheirExitCode) {
  env.time_limit = kFakeProgramLimit;
  const RunCase cases[] = {
      {"printf 'page text'; exit 1", "page text", nullptr},
      {"exit 0", "", nullptr},
      {"echo '  '; echo ' ' >&2; exit 3", nullptr, "{} завершился с ошибкой (код 3)"},
      {"echo '  Syntax Error: broken xref ' >&2; exit 1", nullptr, kDamagedPdf,
       "Syntax Error: broken xref"},
      {"echo 'Syntax Warning: May not be a PDF file (continuing anyway)' >&2; exit 1", nullptr,
       kDamagedPdf, "May not be a PDF file (continuing anyway)"},
      {"echo 'Command Line Error: Incorrect password' >&2; exit 1", nullptr, kLockedPdf,
       "Command Line Error: Incorrect password"},
      {"echo 'something else went wrong' >&2; exit 2", nullptr, kPdfOther,
       "something else went wrong"},
      {"printf 'ok \\377 end'", "ok \xEF\xBF\xBD end", nullptr},
      // A crash is a failure even after printing, and a hang is stopped.
      {"echo 'half a page'; kill -SEGV $$", nullptr,
       "{} прерван сигналом 11: вероятно, ему не хватило памяти (предел 1024 МБ)"},
      {"kill -TERM $$", nullptr, "{} прерван сигналом 15"},
      {"echo partial; sleep 30", nullptr, "{} не завершился за 3 с и был остановлен"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.body);
    fs::path program = fake(c.body);
    expect_outcome(c, run_external(program, {}, std::nullopt, env), program);
  }
  const fs::path none = dir.path() / "bin" / "none";
  auto missing = run_external(none, {}, std::nullopt, env);
  EXPECT_TRUE(tells_system_cause(missing.error(),
                                 fmt::format("не удалось запустить {}: ", none.string()), ENOENT));
}

TEST_F(OcrRunners, TesseractSucceedsOnlyWithExitCodeZero) {
  env.time_limit = kFakeProgramLimit;
  const RunCase cases[] = {
      {"echo 'Estimating resolution as 300' >&2; echo text", "text\n", nullptr},
      // What it read of the document is the client's: the log keeps only how much there was.
      {"echo '  recognised only '; exit 1", nullptr, kTesseractOther,
       "it printed 15 bytes of recognised text and no error"},
      {"echo recognised; echo ' Error: bad image ' >&2; exit 1", nullptr, kTesseractOther,
       "Error: bad image"},
      {"echo 'Error in pixReadStream: Unknown format: no pix returned' >&2; exit 1", nullptr,
       kPictureTesseractCannotRead, "Error in pixReadStream: Unknown format: no pix returned"},
      {"echo \"Failed loading language 'rus'\" >&2; exit 1", nullptr, kNoLanguage,
       "Failed loading language 'rus'"},
      {"echo ' '; exit 1", nullptr, "Tesseract завершился с ошибкой"},
      {"echo text; kill -KILL $$", nullptr,
       "Tesseract прерван сигналом 9: вероятно, ему не хватило памяти (предел 1024 МБ)"},
      {"kill -HUP $$", nullptr, "Tesseract прерван сигналом 1"},
      {"sleep 30", nullptr, "Tesseract не завершился за 3 с и был остановлен"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.body);
    TesseractSetup setup{fake(c.body), "rus", std::nullopt, std::nullopt};
    expect_outcome(c, run_tesseract(setup, dir.path() / "page.png", env), setup.exe);
  }
  TesseractSetup missing{dir.path() / "none", "rus", std::nullopt, std::nullopt};
  EXPECT_TRUE(tells_system_cause(run_tesseract(missing, dir.path() / "page.png", env).error(),
                                 "не удалось запустить Tesseract: ", ENOENT));
}

// A program's words quote the file it was given, which may be a client's: the log names it there
// as it names it in the step, whatever folder it lies in, and keeps the rest of the words.
TEST_F(OcrRunners, TheFileAProgramQuotesIsNamedInTheLogAsInTheStep) {
  const std::string document = (dir.path() / "Петрова Анна" / "паспорт 4512 654321.pdf").string();
  const fs::path pdftotext = fake("echo \"I/O Error: Couldn't open file '$3'.\" >&2; exit 1");
  auto pdf = run_external(pdftotext, {"-enc", "UTF-8", document, "-"}, std::nullopt, env);
  ASSERT_FALSE(pdf.has_value());
  EXPECT_EQ(
      as_log_line(pdf.error().trail),
      fmt::format("run {} -enc UTF-8 … -: I/O Error: Couldn't open file '…'.", pdftotext.string()));

  const TesseractSetup setup{fake("echo \"Image file $1 cannot be read!\" >&2; exit 1"), "rus",
                             std::nullopt, std::nullopt};
  auto picture = run_tesseract(setup, fs::path(document).replace_extension(".jpg"), env);
  ASSERT_FALSE(picture.has_value());
  EXPECT_EQ(picture.error().text, kPictureTesseractCannotRead);
  EXPECT_EQ(
      as_log_line(picture.error().trail),
      fmt::format("run {} … stdout -l rus: Image file … cannot be read!", setup.exe.string()));
}

// Every recognition program runs under the memory limit: a program of ours that allocates past it
// (standing in for Tesseract and for a PDF utility) ends at once as a failure that says so; below
// it, the same program runs as usual.
TEST_F(OcrRunners, AProgramPastTheMemoryLimitIsStoppedAndTheFailureSaysSo) {
  env.memory_limit = 256ull << 20;
  // The program's own time limit: writing 256 MB can take seconds on a busy machine, and what is
  // checked here is how the run ends, not how fast.
  env.time_limit = OcrEnvironment{}.time_limit;
  const fs::path hog = VELLUMARK_FAKE_MEMORY_HOG;
  const TesseractSetup setup{hog, "rus", std::nullopt, std::nullopt};
  const struct {
    const char* megabytes;
    const char* result;
  } cases[] = {{"32", "took 32 MB\n"}, {"1024", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.megabytes);
    env.tesseract_env = {{"FAKE_MEGABYTES", c.megabytes}};
    setenv("FAKE_MEGABYTES", c.megabytes, 1);
    auto tesseract = run_tesseract(setup, dir.path() / "page.png", env);
    auto utility = run_external(hog, {}, std::nullopt, env);
    if (c.result != nullptr) {
      EXPECT_EQ(tesseract.value_or("failed"), c.result);
      EXPECT_EQ(utility.value_or("failed"), c.result);
    } else {
      EXPECT_EQ(tesseract.error().text,
                "Tesseract прерван сигналом 6: вероятно, ему не хватило памяти (предел 256 МБ)");
      EXPECT_EQ(
          utility.error().text,
          fmt::format("{} прерван сигналом 6: вероятно, ему не хватило памяти (предел 256 МБ)",
                      hog.string()));
    }
  }
  unsetenv("FAKE_MEGABYTES");
}

TEST_F(OcrRunners, TesseractGetsItsArgumentsFolderAndVariables) {
  const fs::path bin = dir.path() / "bin";
  fs::path exe =
      fake("printf '%s|' \"$@\"; echo; echo \"PATH=$PATH\"; pwd; echo \"OMP=$OMP_THREAD_LIMIT\"");
  env.tesseract_env = {{"OMP_THREAD_LIMIT", "1"}};
  const fs::path picture = dir.path() / " скан с пробелом .png";
  const struct {
    std::optional<fs::path> tessdata;
    std::optional<std::string> path_variable;
    std::string expected;
  } cases[] = {
      {dir.path() / "data", "/usr/bin:/bin",
       fmt::format("{}|stdout|-l|rus+eng|--tessdata-dir|{}|\nPATH={}:/usr/bin:/bin\n{}\nOMP=1\n",
                   picture.string(), (dir.path() / "data").string(), bin.string(), bin.string())},
      // Without a PATH of our own the folder stands alone, never beside an empty entry (which
      // would mean the working folder).
      {std::nullopt, std::nullopt,
       fmt::format("{}|stdout|-l|rus+eng|\nPATH={}\n{}\nOMP=1\n", picture.string(), bin.string(),
                   bin.string())},
  };
  for (const auto& c : cases) {
    env.path_variable = c.path_variable;
    TesseractSetup setup{exe, "rus+eng", c.tessdata, bin};
    auto result = run_tesseract(setup, picture, env);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.expected);
  }
}

TEST_F(OcrRunners, PdfUtilitiesRunInTheirFolderWithTheArgumentsAsGiven) {
  const fs::path bin = dir.path() / "bin";
  fs::path program = fake("printf '%s|' \"$@\"; echo; pwd; echo \"OMP=${OMP_THREAD_LIMIT-unset}\"");
  env.tesseract_env = {{"OMP_THREAD_LIMIT", "1"}};
  unsetenv("OMP_THREAD_LIMIT");
  auto result = run_external(program, {"-enc", "UTF-8", "/x/-leading dash.pdf", "-"}, bin, env);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result,
            fmt::format("-enc|UTF-8|/x/-leading dash.pdf|-|\n{}\nOMP=unset\n", bin.string()));
}

}  // namespace
}  // namespace vellumark
