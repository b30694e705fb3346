/*
 * Tests how the OCR tools are located: which Tesseract program, language-data folder, resource
 * folder and PDF utility each lookup picks when several sources hold one. The fixture builds
 * everything under a temporary folder, with fake programs that just exit 0, language files whose
 * presence is all that counts, and an environment whose PATH is `dir/bin` alone. Each test puts a
 * candidate in every source, then clears or spoils the winning source one step at a time, so each
 * later expectation depends on the state the earlier steps left.
 */
#include "ocr/ocr_tools.h"

#include <gtest/gtest.h>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/temp_dir.h"
#include "ocr/ocr_test_env.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::fake_ocr_environment;
using test_support::write_fake_program;
using test_support::write_file;

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, and `env` is built from it before any test body runs,
// so the scratch folder already exists.
class OcrTools : public ::testing::Test {
 protected:
  OcrTools() : env(fake_ocr_environment(dir.path())) {}
  fs::path tesseract_in(const fs::path& folder) {
    // Only where the program lies matters here, so the fake does nothing.
    return write_fake_program(folder, "tesseract", "exit 0");
  }
  // Tesseract counts as having a language when its `.traineddata` file is present; the one-letter
  // contents are never read.
  void language_data(const fs::path& folder, bool rus, bool eng) {
    fs::create_directories(folder);
    if (rus) write_file(folder / "rus.traineddata", "r");
    if (eng) write_file(folder / "eng.traineddata", "e");
  }
  // Returns the found path, or else the failure text, so a single string comparison checks either
  // outcome.
  std::string exe() {
    auto setup = find_tesseract(env);
    return setup ? setup->exe.string() : setup.error().text;
  }
  TempDir dir{"vellumark-tools"};
  OcrEnvironment env;
};

// Sources are tried in this order: the named path, the resource folder's `tesseract`, PATH, then
// the fixed locations in list order.
TEST_F(OcrTools, TesseractIsTakenFromTheFirstSourceThatHasIt) {
  const fs::path named = tesseract_in(dir.path() / "named");
  const fs::path resources = dir.path() / "resources";
  const fs::path shipped = tesseract_in(resources / "tesseract");
  const fs::path on_path = tesseract_in(dir.path() / "bin");
  const fs::path fixed = tesseract_in(dir.path() / "fixed");
  env.resources_dir = resources;
  // The first fixed location does not exist, so the last step can only pass by moving on to the
  // second one.
  env.tesseract_locations = {dir.path() / "nowhere" / "tesseract", fixed};

  env.tesseract_path = named.string();
  EXPECT_EQ(exe(), named);
  // A folder, a missing file or an empty value is passed over.
  for (std::string ignored : {dir.path().string(), (dir.path() / "gone").string(), std::string()}) {
    env.tesseract_path = ignored;
    EXPECT_EQ(exe(), shipped) << ignored;
  }
  env.tesseract_path.reset();
  env.resources_dir.reset();
  EXPECT_EQ(exe(), on_path);
  // With no PATH left, only the fixed locations remain.
  env.path_variable.reset();
  EXPECT_EQ(exe(), fixed);
  env.tesseract_locations.clear();
  // When every source is empty, the failure names the missing built-in resource.
  EXPECT_EQ(exe(), "Tesseract не найден (встроенный ресурс отсутствует)");
}

// Order of search: the folder that the prefix variable names, then `tessdata` beside the found
// program, then the system folders. `lang` adds `+eng` only when the chosen folder also holds
// English.
TEST_F(OcrTools, LanguageDataIsTheFirstFolderHoldingRussianData) {
  const fs::path bin = dir.path() / "bin";
  tesseract_in(bin);
  const fs::path resources = dir.path() / "res";
  const fs::path prefix = dir.path() / "prefix";
  const fs::path system = dir.path() / "system";
  language_data(resources / "tessdata", false, true);  // English alone does not count
  language_data(prefix, true, false);
  language_data(prefix / "tessdata", true, true);  // the variable names the folder itself
  language_data(bin / "tessdata", true, true);
  language_data(system, true, true);
  env.resources_dir = resources;
  env.system_tessdata_dirs = {system};

  const struct {
    std::optional<std::string> prefix;
    bool beside_program;
    std::optional<fs::path> folder;
    const char* lang;
  } cases[] = {
      {prefix.string(), true, prefix, "rus"},
      {std::nullopt, true, bin / "tessdata", "rus+eng"},
      {std::nullopt, false, system, "rus+eng"},
  };
  for (const auto& c : cases) {
    env.tessdata_prefix = c.prefix;
    // The removal is never undone, so the cases must run in this order: only the last one runs
    // without the folder beside the program.
    if (!c.beside_program) fs::remove_all(bin / "tessdata");
    auto setup = find_tesseract(env);
    ASSERT_TRUE(setup.has_value()) << setup.error();
    EXPECT_EQ(setup->tessdata_dir, c.folder);
    EXPECT_EQ(setup->lang, c.lang);
    // Tesseract is always found on PATH here, so its folder is `bin` in every case.
    EXPECT_EQ(setup->exe_dir, bin);
  }
  // With no folder holding Russian data, no folder is passed and the language stays `rus` alone.
  env.system_tessdata_dirs.clear();
  auto setup = find_tesseract(env);
  EXPECT_EQ(setup->tessdata_dir, std::nullopt);
  EXPECT_EQ(setup->lang, "rus");
}

TEST_F(OcrTools, ResourcesAreFoundInTheResourceFolderOrBesideTheProgram) {
  const fs::path app = dir.path() / "opt" / "app";
  const fs::path program = app / "bin" / "vellumark";
  // No shell folder and nothing on disk beside the program gives no resource folder; an empty
  // program path gives none either.
  EXPECT_EQ(ocr_resources_dir(std::nullopt, program), std::nullopt);
  EXPECT_EQ(ocr_resources_dir(std::nullopt, fs::path()), std::nullopt);

  // Two levels above the program's folder, as in a build tree.
  tesseract_in(dir.path() / "opt" / "resources" / "tesseract");
  // The match is compared in canonical form because the folder is reached by climbing above the
  // program's folder.
  EXPECT_EQ(find_resources_dir(program), fs::canonical(dir.path() / "opt" / "resources"));
  // Beside the program wins, by its language data alone.
  language_data(app / "bin" / "resources" / "tessdata", true, false);
  EXPECT_EQ(find_resources_dir(program), app / "bin" / "resources");
  // The shell's resource folder first: itself, or its "resources" sub-folder.
  const fs::path shell = dir.path() / "shell";
  fs::create_directories(shell);
  // An empty shell folder holds neither a program nor data, so the search falls back to the folder
  // beside the program.
  EXPECT_EQ(ocr_resources_dir(shell, program), app / "bin" / "resources");
  tesseract_in(shell / "resources" / "tesseract");
  EXPECT_EQ(ocr_resources_dir(shell, program), shell / "resources");
  language_data(shell / "tessdata", true, false);
  EXPECT_EQ(ocr_resources_dir(shell, program), shell);
}

// A program shipped beside Vellumark runs with the broker's rights: one that another user could
// change, or put in place through a folder on its way, is passed over as if it were not there.
TEST_F(OcrTools, AShippedProgramOthersCouldWriteIsPassedOver) {
  const fs::path program = dir.path() / "opt" / "app" / "bin" / "vellumark";
  const fs::path above = dir.path() / "opt" / "resources";
  const fs::path shipped = tesseract_in(above / "tesseract");
  write_fake_program(above / "poppler", "pdftoppm", "exit 0");
  write_fake_program(dir.path() / "bin", "tesseract", "exit 0");
  write_fake_program(dir.path() / "bin", "pdftoppm", "exit 0");
  env.resources_dir = above;
  EXPECT_EQ(find_resources_dir(program), fs::canonical(above));
  EXPECT_EQ(exe(), shipped.string());
  EXPECT_EQ(find_pdf_tool("pdftoppm", env), above / "poppler" / "pdftoppm");

  // Each entry opens one step on the way to the program (the file, its folder, the resource
  // folder, a folder above that) to group and other users. The step is closed again before the
  // next one, so only one is open at a time.
  for (const fs::path& open : {shipped, above / "tesseract", above, dir.path() / "opt"}) {
    SCOPED_TRACE(open);
    fs::permissions(open, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(find_resources_dir(program), std::nullopt);
    EXPECT_EQ(exe(), (dir.path() / "bin" / "tesseract").string());
    fs::permissions(open, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // The same check applies to the PDF utilities' folder, so the copy on PATH wins.
  fs::permissions(above / "poppler", fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(find_pdf_tool("pdftoppm", env), dir.path() / "bin" / "pdftoppm");
}

// With no resource folder only PATH counts, and a utility missing from both sources gives no path
// at all.
TEST_F(OcrTools, PdfUtilitiesComeFromTheResourcesElsePath) {
  write_fake_program(dir.path() / "bin", "pdftoppm", "exit 0");
  EXPECT_EQ(find_pdf_tool("pdftoppm", env), dir.path() / "bin" / "pdftoppm");
  EXPECT_EQ(find_pdf_tool("pdftotext", env), std::nullopt);
  env.resources_dir = dir.path() / "res";
  write_fake_program(dir.path() / "res" / "poppler", "pdftoppm", "exit 0");
  EXPECT_EQ(find_pdf_tool("pdftoppm", env), dir.path() / "res" / "poppler" / "pdftoppm");
}

}  // namespace
}  // namespace vellumark
