#include "ocr/ocr_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/os_error.h"
#include "base/temp_dir.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/regular_file.h"
#include "files/scratch_folder.h"
#include "json/records_json.h"
#include "ocr/borrower_corpus.h"
#include "ocr/borrower_values_check.h"
#include "ocr/ocr_fields.h"
#include "ocr/ocr_runners.h"
#include "ocr/ocr_test_env.h"
#include "ocr/ocr_tools.h"
#include "ocr/picture_fixtures.h"
#include "ocr/scan_fixtures.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::fake_ocr_environment;
using test_support::read_file;
using test_support::write_fake_program;
using test_support::write_file;

namespace fs = std::filesystem;

// A picture Tesseract can be given: a real PNG of 2 x 2 pixels.
const std::string kPngHead = test_support::png_bytes(2, 2, test_support::white_rows(2));
constexpr const char* kNoTesseract = "Tesseract не найден (встроенный ресурс отсутствует)";
constexpr const char* kEmptyScan = "PDF распознан пустым (скан без текста)";

// Recognises the file at `path`, held open as an import holds its stored copy.
Result<OcrOutcome> recognise_held(const fs::path& path, const OcrEnvironment& env) {
  tl::expected<OpenedFile, int> opened = open_regular_file(path);
  if (!opened) return fail(os_failure(opened.error(), "open " + path.string()));
  return ocr_file({opened->descriptor.get(), path}, env);
}

// A fake program's first lines: `in` is the file its first argument names, a held document's
// descriptor path (which the program must have kept) followed to the file's own path.
constexpr std::string_view kNamedInput =
    "in=$1; case \"$in\" in /proc/self/fd/*) in=$(/usr/bin/readlink \"$in\");; esac\n";

// Recognition with fake programs in `bin`: each records how it was called in calls.log.
class OcrFile : public ::testing::Test {
 protected:
  OcrFile() : env(fake_ocr_environment(dir.path())) {
    // Picture by picture: "blank" pictures give white space, "bad" ones fail, told by the
    // picture's own name (the test's folder, named at random, may hold "bad" too).
    fake("tesseract", std::string(kNamedInput) +
                          "echo \"tesseract ${in##*/}\" >> {log}\n"
                          "case \"${in##*/}\" in *bad*) echo 'cannot read page' >&2; exit 1;; "
                          "*blank*) "
                          "echo '  ';; *) echo \"text of ${in##*/}\";; esac");
  }
  fs::path fake(const std::string& name, const std::string& body) {
    // "{log}" stands for the call log's path.
    std::string text = body;
    for (auto at = text.find("{log}"); at != std::string::npos; at = text.find("{log}")) {
      text.replace(at, 5, log().string());
    }
    return write_fake_program(dir.path() / "bin", name, text);
  }
  // A pdftotext that prints `layer`.
  void text_layer(const std::string& layer) {
    write_file(dir.path() / "layer.txt", layer);
    fake("pdftotext", "echo pdftotext >> {log}; /bin/cat " + (dir.path() / "layer.txt").string());
  }
  // A pdftoppm that writes one page image per name into the folder of its last argument; a
  // name holding "large" gets a PNG header of a picture that fills the render's crop.
  void page_images(const std::vector<std::string>& names) {
    std::string body = "echo pdftoppm >> {log}; for root; do :; done\n";
    for (const std::string& name : names) {
      const char* header =
          name.find("large") != std::string::npos
              ? "\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR\\0\\0\\017\\240\\0\\0\\0\\144"
              : "\\211PNG\\r\\n\\032\\n";
      body += fmt::format("printf '{}' > \"${{root%/*}}/{}\"\n", header, name);
    }
    fake("pdftoppm", body);
  }
  fs::path document(const std::string& name, std::string_view bytes = "%PDF-1.4 scan") {
    fs::path path = dir.path() / "docs" / name;
    fs::create_directories(path.parent_path());
    write_file(path, bytes);
    return path;
  }
  fs::path log() const { return dir.path() / "calls.log"; }
  std::string calls() {
    std::string text = read_file(log());
    fs::remove(log());
    return text;
  }
  std::string recognised(const fs::path& file) {
    auto outcome = recognise_held(file, env);
    if (!outcome) return "error: " + outcome.error().text;
    EXPECT_EQ(outcome->engine, (dir.path() / "bin" / "tesseract").string());
    return outcome->text;
  }
  // Folders of runs left in the scratch folder.
  int scratch_folders() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(env.scratch_root)) {
      count += is_scratch_folder_name(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
  }

  TempDir dir{"vellumark-ocrfile"};
  OcrEnvironment env;
};

TEST_F(OcrFile, TheNameChoosesBetweenTheTextLayerAndThePicture) {
  text_layer("\n  A text layer with more than twenty letters  \n");
  page_images({"page-1.png"});
  const struct {
    const char* name;
    const char* text;
    const char* calls;
  } cases[] = {
      {"SCAN.PDF", "A text layer with more than twenty letters", "pdftotext\n"},
      {"scan.pdf.jpg", "text of scan.pdf.jpg\n", "tesseract scan.pdf.jpg\n"},
      {"scan", "text of scan\n", "tesseract scan\n"},
      {".pdf", "text of .pdf\n", "tesseract .pdf\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recognised(document(c.name, kPngHead)), c.text);
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(OcrFile, AThinOrMissingTextLayerLeadsToThePageImages) {
  page_images({"page-1.png"});
  const fs::path pdf = document("scan.pdf");
  text_layer(" 12345 67890\n12345\t67890 ");  // 20 characters that are not white space
  EXPECT_EQ(recognised(pdf), "text of page-1.png");
  EXPECT_EQ(calls(), "pdftotext\npdftoppm\ntesseract page-1.png\n");
  text_layer(" 12345 67890\n12345\t67890! ");  // 21
  EXPECT_EQ(recognised(pdf), "12345 67890\n12345\t67890!");
  EXPECT_EQ(calls(), "pdftotext\n");
  // A failing or missing pdftotext is no failure.
  fake("pdftotext", "echo pdftotext >> {log}; echo 'Syntax Error' >&2; exit 1");
  EXPECT_EQ(recognised(pdf), "text of page-1.png");
  EXPECT_EQ(calls(), "pdftotext\npdftoppm\ntesseract page-1.png\n");
  fs::remove(dir.path() / "bin" / "pdftotext");
  EXPECT_EQ(recognised(pdf), "text of page-1.png");
  EXPECT_EQ(calls(), "pdftoppm\ntesseract page-1.png\n");
  EXPECT_EQ(scratch_folders(), 0);
}

TEST_F(OcrFile, MissingProgramsAreReportedAsNotFound) {
  const fs::path pdf = document("scan.pdf");
  text_layer("A text layer with more than twenty letters");
  // A usable text layer never needs pdftoppm.
  EXPECT_EQ(recognised(pdf), "A text layer with more than twenty letters");
  text_layer("");
  EXPECT_EQ(recognised(pdf), "error: pdftoppm не найден для PDF");
  // Without Tesseract nothing runs, not even for a perfect text layer.
  text_layer("A text layer with more than twenty letters");
  fs::remove(dir.path() / "bin" / "tesseract");
  calls();
  EXPECT_EQ(recognised(pdf), std::string("error: ") + kNoTesseract);
  EXPECT_EQ(recognised(document("scan.png", kPngHead)), std::string("error: ") + kNoTesseract);
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(scratch_folders(), 0);
}

TEST_F(OcrFile, PageTextsAreJoinedAndFailingPagesSkippedAmongSeveral) {
  text_layer("");
  const fs::path pdf = document("scan.pdf");
  const struct {
    std::vector<std::string> pages;
    const char* text;
  } cases[] = {
      // Page texts are joined as they came (each ends in a line break), the whole is trimmed.
      {{"page-1.png", "page-2-bad.png", "page-3.png"},
       "text of page-1.png\n\n\ntext of page-3.png"},
      {{"page-3.png", "page-1.png", "page-2-blank.png"},
       "text of page-1.png\n\n\ntext of page-3.png"},
      {{"page-1-bad.png"},
       "error: Tesseract не смог распознать файл — повторите; если не пройдёт, напишите в "
       "«Поддержку»"},
      {{"page-1-bad.png", "page-2-bad.png"}, "error: PDF распознан пустым (скан без текста)"},
      {{"page-1-blank.png", "page-2-blank.png"}, "error: PDF распознан пустым (скан без текста)"},
      {{}, "error: PDF распознан пустым (скан без текста)"},
      // Only what pdftoppm names as PNG pages counts.
      {{"page-1.PNG", "notes.txt"}, "error: PDF распознан пустым (скан без текста)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pages));
    page_images(c.pages);
    EXPECT_EQ(recognised(pdf), c.text);
    EXPECT_EQ(scratch_folders(), 0);
  }
  fake("pdftoppm", "echo 'Syntax Error: Couldn'\"'\"'t read xref table' >&2; exit 1");
  EXPECT_EQ(recognised(pdf),
            "error: файл повреждён или это не PDF — откройте его в программе просмотра, "
            "сохраните заново как PDF и импортируйте снова");
  EXPECT_EQ(scratch_folders(), 0);
}

// A scan longer than the pages rendered says what was read of it, when pdfinfo tells its count:
// the last "Pages:" line counts (a title printed above it may hold one), anything else tells none.
TEST_F(OcrFile, AScanReadOnItsFirstPagesSaysHowManyItHas) {
  text_layer("");
  page_images({"page-1.png", "page-2.png", "page-3.png"});
  const fs::path pdf = document("scan.pdf");
  const struct {
    const char* info;  // what pdfinfo prints, then how it ends
    std::optional<int> total;
  } cases[] = {
      {"printf 'Title:  скан\\nPages:          50\\nEncrypted:      no\\n'", 50},
      {"printf 'Title:  a\\nPages: 2\\nAuthor: b\\nPages:    4\\n'", 4},
      {"printf 'Pages:          3\\n'", std::nullopt},
      {"printf 'Pages:          1\\n'", std::nullopt},
      {"printf 'Pages:          много\\n'", std::nullopt},
      {"printf 'Pages:          12a\\n'", std::nullopt},
      {"printf 'Pages:          99999999999999\\n'", std::nullopt},
      {"printf 'Pages:  0\\n'", std::nullopt},
      {"printf 'Title: x\\n'", std::nullopt},
      {"echo 'Syntax Error: broken xref' >&2; exit 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    fake("pdfinfo", std::string(kNamedInput) + "echo \"pdfinfo ${in##*/}\" >> {log}; " + c.info);
    auto outcome = recognise_held(pdf, env);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->text, "text of page-1.png\n\n\ntext of page-2.png\n\n\ntext of page-3.png");
    ASSERT_EQ(outcome->pages_read.has_value(), c.total.has_value());
    if (c.total) {
      EXPECT_EQ(outcome->pages_read->last, 3);
      EXPECT_EQ(outcome->pages_read->total, *c.total);
    }
    // pdfinfo reads the held document, once pdftoppm has read it (the pages are recognised side
    // by side, in any order).
    EXPECT_TRUE(calls().starts_with("pdftotext\npdftoppm\npdfinfo scan.pdf\ntesseract page-"));
    EXPECT_EQ(scratch_folders(), 0);
  }
  // A scan whose pages read gave no text says too that there were more.
  fake("pdfinfo", "printf 'Pages:          50\\n'");
  page_images({"page-1-blank.png", "page-2-blank.png", "page-3-bad.png"});
  EXPECT_EQ(recognised(pdf),
            "error: PDF распознан пустым (скан без текста) · распознаны страницы 1–3 из 50");
  // A text layer was read whole, and a picture is one page: pdfinfo is not asked.
  for (const fs::path& whole : {document("layer.pdf"), document("scan.png", kPngHead)}) {
    text_layer("A text layer with more than twenty letters");
    calls();
    auto outcome = recognise_held(whole, env);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(outcome->pages_read.has_value());
    EXPECT_EQ(calls().find("pdfinfo"), std::string::npos);
  }
}

TEST_F(OcrFile, PageImagesGoIntoAPrivateFolderGivenAsAnAbsoluteRoot) {
  text_layer("");
  fake("pdftoppm",
       "for root; do :; done; printf '%s|' \"$@\" > {log}; /usr/bin/stat -c %a \"${root%/*}\" >> "
       "{log}\nprintf '\\211PNG\\r\\n\\032\\n' > \"$root-1.png\"");
  const fs::path pdf = document("-leading dash скан.pdf");
  EXPECT_EQ(recognised(pdf), "text of page-1.png");
  std::string line = read_file(log());
  // Pages are cropped to 4000 pixels a side: a page of any claimed size takes bounded memory.
  const std::string prefix = fmt::format("-png|-r|200|-f|1|-l|3|-W|4000|-H|4000|/proc/self/fd/");
  EXPECT_TRUE(line.find(fmt::format("|{}/ocr-", env.scratch_root.string())) != std::string::npos)
      << line;
  EXPECT_TRUE(line.starts_with(prefix)) << line;
  EXPECT_TRUE(line.ends_with("/page|700\ntesseract page-1.png\n")) << line;
}

TEST_F(OcrFile, APageThatFillsTheRenderIsNotRecognisedAndSaysWhy) {
  text_layer("");
  const fs::path pdf = document("scan.pdf");
  const struct {
    std::vector<std::string> pages;
    std::string text;
  } cases[] = {
      {{"page-1-large.png"}, std::string("error: ") + std::string(kPageTooLarge)},
      {{"page-1-large.png", "page-2-blank.png"},
       std::string("error: ") + std::string(kPageTooLarge)},
      {{"page-1-large.png", "page-2.png"}, "text of page-2.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pages));
    page_images(c.pages);
    calls();
    EXPECT_EQ(recognised(pdf), c.text);
    EXPECT_EQ(calls().find("tesseract page-1-large"), std::string::npos);
  }
}

// Programs that print without end: each is stopped once its output passes the cap, and the text
// kept is the cap's worth, ending with a whole character.
TEST_F(OcrFile, TextBeyondTheCapIsCutAndTheProgramStopped) {
  const std::string endless = "/usr/bin/yes 'Серия и номер 4509 123456 строка текста'";
  fake("pdftotext", endless);
  fake("tesseract", endless);
  for (const fs::path& file : {document("layer.pdf"), document("scan.png", kPngHead)}) {
    SCOPED_TRACE(file.filename());
    auto outcome = recognise_held(file, env);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(outcome->cut);
    EXPECT_LE(outcome->text.size(), kRecognisedTextCap);
    EXPECT_GT(outcome->text.size(), kRecognisedTextCap - 64);
    EXPECT_TRUE(is_valid_utf8(outcome->text));
    EXPECT_TRUE(outcome->text.starts_with("Серия и номер 4509 123456"));
  }
  text_layer("A text layer with more than twenty letters");
  auto whole = recognise_held(document("layer.pdf"), env);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_FALSE(whole->cut);
}

// One deadline covers every program of a recognition: a pdftotext that hangs uses it up, and the
// page images that would follow do not start.
TEST_F(OcrFile, OneDeadlineCoversEveryRun) {
  fake("pdftotext", "echo pdftotext >> {log}; exec /bin/sleep 600");
  page_images({"page-1.png"});
  env.deadline_length = std::chrono::milliseconds(300);
  env.deadline = std::chrono::steady_clock::now() + env.deadline_length;
  EXPECT_EQ(recognised(document("scan.pdf")),
            "error: распознавание не уложилось в 1 с и было остановлено");
  EXPECT_EQ(calls(), "pdftotext\n");
  EXPECT_EQ(scratch_folders(), 0);
  // Once it has passed, nothing starts at all.
  EXPECT_EQ(recognised(document("scan.png", kPngHead)),
            "error: распознавание не уложилось в 1 с и было остановлено");
  EXPECT_EQ(calls(), "");
}

TEST_F(OcrFile, OnlyRealPicturesReachTesseract) {
  // Tesseract reads any other file as a list of picture paths and would recognise those.
  const fs::path other = document("other-client-passport.png", kPngHead);
  test_support::write_jpeg(dir.path() / "tiny.jpg", 2, 2, test_support::white_rows(2));
  test_support::write_tiff(dir.path() / "tiny.tif", {{2, 2, test_support::white_rows(2)}});
  const std::string not_picture = "error: " + std::string(kNotAPicture);
  const std::string damaged = "error: " + std::string(kDamagedPicture);
  const struct {
    std::string bytes;
    bool looks_like_one;
    std::string text;
  } cases[] = {
      {other.string() + "\n", false, not_picture},
      {"", false, not_picture},
      {"GIF89a......", false, not_picture},
      {"%PDF-1.4", false, not_picture},
      {"\x89PNG\r\n", false, not_picture},
      {std::string(kPngHead), true, "text of scan.png\n"},
      {read_file(dir.path() / "tiny.jpg"), true, "text of scan.png\n"},
      {read_file(dir.path() / "tiny.tif"), true, "text of scan.png\n"},
      // Beginning like a picture is not enough: its header must be read.
      {"\x89PNG\r\n\x1A\n....", true, damaged},
      {"\xFF\xD8\xFF\xE0..JFIF", true, damaged},
      {std::string("II*\0....", 8), true, damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 16)));
    EXPECT_EQ(looks_like_picture(c.bytes), c.looks_like_one);
    const fs::path scan = document("scan.png", c.bytes);
    calls();
    EXPECT_EQ(recognised(scan), c.text);
    EXPECT_EQ(calls(), c.text.starts_with("error") ? "" : "tesseract scan.png\n");
  }
}

// A picture within the bound reaches Tesseract as it is (an A4 page at 600 dpi reads as it
// always did); a larger one is scaled down first, into a private folder that is gone afterwards.
TEST_F(OcrFile, APictureLargerThanTheBoundIsScaledBeforeTesseractSeesIt) {
  fake("tesseract", std::string(kNamedInput) +
                        "echo \"tesseract $in\" >> {log}; /usr/bin/head -c 24 \"$1\" | "
                        "/usr/bin/tail -c 8 | /usr/bin/od -An -tu1 | /usr/bin/tr -s ' '");
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    bool scaled;
    const char* header;  // the width and height Tesseract was given, as eight bytes
  } cases[] = {
      {4960, 7016, false, " 0 0 19 96 0 0 27 104\n"},
      {10001, 20, true, " 0 0 19 137 0 0 0 10\n"},  // halved: 5001 x 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const fs::path scan = dir.path() / "docs" / "scan.png";
    fs::create_directories(scan.parent_path());
    test_support::write_png(scan, c.width, c.height, test_support::white_rows(c.width));
    calls();
    EXPECT_EQ(recognised(scan), c.header);
    const std::string called = calls();
    if (c.scaled) {
      EXPECT_TRUE(called.starts_with("tesseract " + env.scratch_root.string() + "/ocr-")) << called;
      EXPECT_TRUE(called.ends_with("/picture.png\n")) << called;
    } else {
      EXPECT_EQ(called, "tesseract " + scan.string() + "\n");
    }
    EXPECT_EQ(scratch_folders(), 0);
  }
  // A picture that cannot be made smaller is refused with what to do, and Tesseract never runs.
  const fs::path vast = document(
      "vast.png", test_support::png_bytes(10, 10, test_support::white_rows(10), {200000, 10}));
  EXPECT_EQ(recognised(vast), "error: " + picture_too_large_text({200000, 10}));
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(scratch_folders(), 0);
}

// The programs read the file held, through its descriptor, whatever its path names by then:
// another file put at the name, or none. No program sees the document's name, so none can take
// it for an option.
TEST_F(OcrFile, ProgramsReadTheHeldFileWhateverItsPathNamesNow) {
  fake("tesseract", "printf '%s|' \"$1\"; /usr/bin/tail -c 5 \"$1\"");
  fake("pdftotext", "printf '%s|' \"$4\"; /usr/bin/cat \"$4\"");
  const struct {
    const char* name;
    std::string held;
    std::string other;
    const char* text;  // after the descriptor's path
  } cases[] = {
      {"-l.png", std::string(kPngHead) + "held1", std::string(kPngHead) + "other", "held1"},
      {"-l.pdf", "%PDF-1.4 the layer of the held file", "%PDF-1.4 the layer of another file",
       "%PDF-1.4 the layer of the held file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = document(c.name, c.held);
    tl::expected<OpenedFile, int> opened = open_regular_file(path);
    ASSERT_TRUE(opened.has_value());
    const HeldDocument held{opened->descriptor.get(), path};
    const std::string expected =
        fmt::format("/proc/self/fd/{}|{}", opened->descriptor.get(), c.text);
    write_file(dir.path() / "other", c.other);
    fs::rename(dir.path() / "other", path);
    auto outcome = ocr_file(held, env);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->text, expected);
    fs::remove(path);
    outcome = ocr_file(held, env);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->text, expected);
  }
}

// The machine's own Tesseract and poppler on pages drawn by the test.
class OcrWithRealPrograms : public ::testing::Test {
 protected:
  OcrWithRealPrograms() {
    OcrSettings settings;
    const char* path = std::getenv("PATH");
    env.path_variable = path ? path : "/usr/bin:/bin";
    env.tesseract_locations = settings.tesseract_locations;
    env.system_tessdata_dirs = settings.system_tessdata_dirs;
    env.tesseract_env = settings.tesseract_env;
    env.scratch_root = dir.path() / "scratch";
    fs::create_directories(env.scratch_root);
  }
  Result<OcrOutcome> recognise(const fs::path& file) {
    auto outcome = recognise_held(file, env);
    EXPECT_TRUE(fs::is_empty(env.scratch_root));
    return outcome;
  }
  // What a recognised file gives: its values as compact JSON, and the text they were read from.
  struct Reading {
    std::string fields;
    std::string text;
  };
  Reading read_values(const fs::path& file) {
    auto outcome = recognise(file);
    EXPECT_TRUE(outcome.has_value()) << outcome.error();
    if (!outcome) return {"recognition failed", ""};
    const std::string text(trim_unicode_space(outcome->text));
    return {dump_compact(to_json(parse_ocr_fields(text))), text};
  }
  TempDir dir{"vellumark-realocr"};
  OcrEnvironment env;
};

TEST_F(OcrWithRealPrograms, APassportPageGivesItsNumbersOnEveryRoad) {
  using namespace test_support;
  const fs::path png = dir.path() / "паспорт скан.png";
  const fs::path scanned = dir.path() / "scan.pdf";
  const fs::path layered = dir.path() / "layer.PDF";
  write_png_page(png, passport_page());
  write_scanned_pdf(scanned, {passport_page()});
  write_text_pdf(layered, {passport_page()});
  // The scan has no text layer: its text can only come from its page images.
  auto pdftotext = find_pdf_tool("pdftotext", env);
  ASSERT_TRUE(pdftotext.has_value());
  auto layer = run_external(*pdftotext, {scanned.string(), "-"}, std::nullopt, env);
  ASSERT_TRUE(layer.has_value()) << layer.error();
  EXPECT_EQ(trim_unicode_space(*layer), "");
  for (const fs::path& file : {png, scanned, layered}) {
    SCOPED_TRACE(file.filename());
    auto outcome = recognise(file);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(fs::path(outcome->engine).filename() == "tesseract") << outcome->engine;
    Json fields = to_json(parse_ocr_fields(std::string(trim_unicode_space(outcome->text))));
    EXPECT_EQ(fields.value("passport_series", ""), "4509 123456") << outcome->text;
    EXPECT_EQ(fields.value("passport_code", ""), "770-093") << outcome->text;
    EXPECT_EQ(fields.value("passport_issue_date", ""), "15.03.2012") << outcome->text;
    EXPECT_EQ(fields.value("snils", ""), "112-233-445 95") << outcome->text;
    EXPECT_EQ(fields.value("inn", ""), "500100732259") << outcome->text;
  }
}

// A scanned two-page income statement gives its own values and nothing for the passport block
// (its employer's INN, its own date of issue); a passport printing its series in two pairs gives
// the series and number.
TEST_F(OcrWithRealPrograms, AStatementAndAPassportInPairsGiveTheirOwnValues) {
  using namespace test_support;
  const fs::path statement = dir.path() / "Справка 2-НДФЛ.pdf";
  const fs::path passport = dir.path() / "Паспорт.png";
  write_scanned_pdf(statement, income_statement_pages());
  write_png_page(passport, passport_in_pairs_page());
  auto fields_of = [&](const fs::path& file) { return read_values(file).fields; };
  EXPECT_EQ(fields_of(statement),
            R"({"inn":"500100732259","employer":"ООО Северный ветер",)"
            R"("position":"главный специалист","income":"185 000 ₽/мес"})");
  EXPECT_EQ(fields_of(passport),
            R"({"passport_series":"4518 123456","passport_code":"770-093",)"
            R"("passport_issue_date":"15.03.2019","birth_place":"гор. Тула"})");
}

// Scans give their person's current values only: an employment record its employer without its
// numbers and no column name as the position, the later position after a transfer, and no job
// when its last record is a dismissal; a certificate and a questionnaire the first job they name,
// not their signer's or the spouse's; a questionnaire the ticked status, and the values after its
// labels' bracketed hints and nothing for one left blank; a child's birth certificate nothing, and
// scanned after the holder's passport into one PDF the passport's values and the holder's place
// of birth.
TEST_F(OcrWithRealPrograms, ScansGiveTheirPersonsCurrentValuesOnly) {
  using namespace test_support;
  const struct {
    const char* name;  // a ".pdf" is written as a scanned PDF, anything else as a PNG of one page
    std::vector<PageLines> pages;
    const char* fields;
  } cases[] = {
      {"СТД-Р.png", {employment_record_page()}, R"({"employer":"ООО «Ромашка-Сервис»"})"},
      {"Анкета.png",
       {questionnaire_page()},
       R"({"employer":"ООО «Ромашка-Сервис»","position":"главный бухгалтер",)"
       R"("marital_status":"не состоит в браке"})"},
      {"Свидетельство о рождении.png", {birth_certificate_page()}, "{}"},
      {"Анкета с подсказками.pdf",
       {hinted_questionnaire_page()},
       R"({"employer":"ООО «Ромашка»","position":"инженер-конструктор"})"},
      {"СТД-Р перевод.pdf",
       {employment_record_with_transfer_page()},
       R"({"employer":"ООО «Ромашка-Сервис»","position":"главный бухгалтер"})"},
      // A certificate ending with its signer's block, a questionnaire with the spouse's section:
      // the person's own job, first on the page.
      {"Справка с места работы.png",
       {employment_certificate_page()},
       R"({"employer":"ООО «Вектор»","position":"старший экономист"})"},
      {"Анкета с супругом.png",
       {questionnaire_with_spouse_page()},
       R"({"employer":"ООО «Вектор»","position":"старший экономист"})"},
      // An employment record whose last record is a dismissal: no current job.
      {"СТД-Р увольнение.png",
       {record_ending_in_dismissal_page()},
       R"({"snils":"112-233-445 95"})"},
      {"Паспорт и свидетельство.pdf",
       {passport_in_pairs_page(), birth_certificate_page()},
       R"({"passport_series":"4518 123456","passport_code":"770-093",)"
       R"("passport_issue_date":"15.03.2019","birth_place":"гор. Тула"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / c.name;
    if (file.extension() == ".pdf") {
      write_scanned_pdf(file, c.pages);
    } else {
      write_png_page(file, c.pages.front());
    }
    const Reading reading = read_values(file);
    EXPECT_EQ(reading.fields, c.fields) << reading.text;
  }
}

// A passport's main page gives the series, the date of issue and the department code from its
// machine-readable lines, as their check digits confirm them.
TEST_F(OcrWithRealPrograms, APassportsMachineReadableLinesGiveItsNumbers) {
  const fs::path png = dir.path() / "Паспорт разворот.png";
  test_support::write_png_page(png, test_support::passport_main_page());
  const Reading reading = read_values(png);
  EXPECT_EQ(reading.fields, R"({"passport_series":"4518 123456","passport_code":"770-001",)"
                            R"("passport_issue_date":"14.06.2018","birth_place":"ГОР. ТУЛА"})")
      << reading.text;
}

// A scan past the bound (the passport page enlarged four times: 6,616 x 9,356 pixels, 62
// million) is scaled to half and still gives every number: as a PNG, a JPEG and a scanner's
// black-and-white TIFF.
TEST_F(OcrWithRealPrograms, AScanPastTheBoundIsScaledAndStillGivesItsNumbers) {
  using namespace test_support;
  constexpr std::uint32_t kFactor = 4;
  constexpr std::uint32_t kWidth = kPageWidth * kFactor;
  constexpr std::uint32_t kHeight = kPageHeight * kFactor;
  const GreyRows page = enlarged_page(passport_page(), kFactor, kWidth);
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"скан.png", [&](const fs::path& p) { write_png(p, kWidth, kHeight, page); }},
      {"фото.jpg", [&](const fs::path& p) { write_jpeg(p, kWidth, kHeight, page); }},
      {"скан.tif",
       [&](const fs::path& p) {
         write_tiff(p, {{kWidth, kHeight, page, /*bilevel=*/true}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / c.name;
    c.write(file);
    ASSERT_FALSE(fits(read_picture_size(file).value(), kRecognitionBound));
    auto outcome = recognise(file);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    Json fields = to_json(parse_ocr_fields(std::string(trim_unicode_space(outcome->text))));
    EXPECT_EQ(fields.value("passport_series", ""), "4509 123456") << outcome->text;
    EXPECT_EQ(fields.value("passport_code", ""), "770-093") << outcome->text;
    EXPECT_EQ(fields.value("inn", ""), "500100732259") << outcome->text;
    fs::remove(file);
  }
}

// A scan of five pages is read on its first three, and says it has five; one of three is read
// whole and says nothing more, and so does a text layer of five pages, which pdftotext read whole.
TEST_F(OcrWithRealPrograms, AScanOfMorePagesThanAreReadSaysHowManyItHas) {
  using namespace test_support;
  const std::vector<PageLines> five = {passport_page(), income_statement_pages()[0],
                                       income_statement_pages()[1], bank_form_statement_page(),
                                       birth_certificate_page()};
  const fs::path scan = dir.path() / "пять страниц.pdf";
  write_scanned_pdf(scan, five);
  auto outcome = recognise(scan);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  ASSERT_TRUE(outcome->pages_read.has_value());
  EXPECT_EQ(outcome->pages_read->last, 3);
  EXPECT_EQ(outcome->pages_read->total, 5);
  EXPECT_NE(outcome->text.find("4509 123456"), std::string::npos) << outcome->text;
  EXPECT_NE(outcome->text.find("185 000,00"), std::string::npos) << outcome->text;
  EXPECT_EQ(outcome->text.find("Ладога"), std::string::npos) << outcome->text;

  const fs::path three = dir.path() / "три страницы.pdf";
  write_scanned_pdf(three, {five.begin(), five.begin() + 3});
  const fs::path layer = dir.path() / "текст.pdf";
  write_long_text_pdf(layer, passport_page(), 5);
  for (const fs::path& whole : {three, layer}) {
    SCOPED_TRACE(whole.filename());
    auto read = recognise(whole);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_NE(read->text.find("4509 123456"), std::string::npos) << read->text;
    EXPECT_FALSE(read->pages_read.has_value());
  }
}

TEST_F(OcrWithRealPrograms, BlankPagesGiveNoText) {
  using namespace test_support;
  const fs::path png = dir.path() / "blank.png";
  const fs::path pdf = dir.path() / "blank.pdf";
  write_png_page(png, {});
  write_scanned_pdf(pdf, {{}});
  auto picture = recognise(png);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  EXPECT_EQ(trim_unicode_space(picture->text), "");
  auto scan = recognise(pdf);
  ASSERT_FALSE(scan.has_value()) << scan->text;
  EXPECT_EQ(scan.error().text, kEmptyScan);
}

TEST_F(OcrWithRealPrograms, APageOfNineThousandPointsIsRefusedAsTooLarge) {
  // 125 inches a side: at 200 dpi its picture alone would take 1.9 GB.
  const fs::path pdf = dir.path() / "huge.pdf";
  test_support::write_drawing_pdf(pdf, 9000, 9000);
  auto outcome = recognise(pdf);
  ASSERT_FALSE(outcome.has_value()) << outcome->text;
  EXPECT_EQ(outcome.error().text, kPageTooLarge);
}

TEST_F(OcrWithRealPrograms, ACorruptPdfFailsWithPopplersText) {
  const fs::path pdf = dir.path() / "broken.pdf";
  write_file(pdf, "%PDF-1.4\nnot really a pdf\n");
  auto outcome = recognise(pdf);
  ASSERT_FALSE(outcome.has_value()) << outcome->text;
  EXPECT_FALSE(outcome.error().text.empty());
  EXPECT_EQ(outcome.error().text.find("не найден"), std::string::npos) << outcome.error();
}

// Documents of the borrower's corpus drawn at 300 dpi and read by the machine's Tesseract give
// only the borrower's values, and each one they name in the borrower's place: a spouse's section
// first, spouse labels in their spellings, a co-borrower after the borrower's labelled job, a
// signer above the employee, a letterhead with its e-mail, two years' income certificates, a
// work book's numbered records.
TEST_F(OcrWithRealPrograms, CorpusScansGiveOnlyTheBorrowersValues) {
  const std::set<std::string> drawn = {
      "questionnaire, spouse first",
      "questionnaire, spouse labels in their spellings",
      "questionnaire, co-borrower after the borrower's labelled job",
      "work certificate, signer above the employee",
      "work certificate under a letterhead",
      "income certificates of two agents and years",
      "work-book page with numbered records"};
  std::size_t read = 0;
  for (const test_support::CorpusDocument& document : test_support::borrower_corpus()) {
    if (!drawn.contains(document.name)) continue;
    const fs::path scan = dir.path() / "scan.png";
    test_support::write_fine_png_page(scan, document.lines);
    auto outcome = recognise(scan);
    ASSERT_TRUE(outcome.has_value()) << document.name << ": " << outcome.error();
    test_support::expect_borrowers_values(document, std::string(trim_unicode_space(outcome->text)));
    ++read;
  }
  EXPECT_EQ(read, drawn.size()) << "a drawn document's name is not in the corpus";
}

}  // namespace
}  // namespace vellumark
