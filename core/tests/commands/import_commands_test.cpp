#include "commands/import_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/os_error.h"
#include "base/process.h"
#include "base/temp_dir.h"
#include "base/text.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "documents/document_store.h"
#include "documents/lost_copy_texts.h"
#include "files/scratch_folder.h"
#include "net/test_signer.h"
#include "ocr/corpus_checks.h"
#include "ocr/corpus_files.h"
#include "ocr/ocr_runners.h"
#include "ocr/picture_fixtures.h"
#include "ocr/picture_size.h"
#include "ocr/scan_fixtures.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::CommandRunner;
using test_support::read_file;
using test_support::sha256_hex;
using test_support::TestApp;
using test_support::write_fake_program;
using test_support::write_file;

namespace fs = std::filesystem;

using test_support::white_rows;
using test_support::write_jpeg;
using test_support::write_png;
using test_support::write_tiff;

constexpr const char* kFirstId = "doc-doc-1700000000000";

// A real PNG picture of 2 x 2 pixels.
std::string tiny_png() { return test_support::png_bytes(2, 2, white_rows(2)); }

// The import command through the program's dispatcher, over a real database and the machine's
// own Tesseract and poppler; the environment the command sees is the test's.
class ImportCommand : public ::testing::Test {
 protected:
  ImportCommand() {
    variables["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The system's temporary folder, which an import leaves alone: its files stay in the
    // program's own folders.
    variables["TMPDIR"] = (t.temp.path() / "tmp").string();
    fs::create_directories(t.temp.path() / "tmp");
    fs::create_directories(in());
    t.app.env = [this](std::string_view name) -> std::optional<std::string> {
      auto found = variables.find(std::string(name));
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_TRUE(runner.call("create_client", {{"input", {{"id", "c1"}}}}).has_value());
  }

  fs::path in() const { return t.temp.path() / "in"; }
  fs::path documents() const { return t.data() / "documents"; }
  std::string token_for(const fs::path& file, TokenKind kind = TokenKind::import_file) {
    return issue_token(kind, file, t.clock);
  }
  Json import_args(const std::string& token, const std::string& client = "c1",
                   Json document_id = nullptr) {
    return {
        {"input", {{"client_id", client}, {"source_token", token}, {"document_id", document_id}}}};
  }
  // The entry `list_documents` gives for the document of an import's `reply`: the document with
  // what the reply gave beside it, so that a card that never heard the reply shows it the same.
  static Json as_listed(const Json& reply) {
    Json listed = reply["document"];
    listed["extracted"] = reply["extracted"];
    listed["preview_file"] = reply["preview_file"];
    return listed;
  }
  // Imports `file` into c1 and checks that the listing gives the document back as_listed().
  Json imported(const fs::path& file) {
    auto reply = runner.call("import_and_ocr", import_args(token_for(file)));
    EXPECT_TRUE(reply.has_value()) << reply.error();
    if (!reply) return Json();
    const Json documents = stored_documents();
    EXPECT_EQ(std::count(documents.begin(), documents.end(), as_listed(*reply)), 1) << documents;
    return *reply;
  }
  std::string refused(const Json& args) {
    auto reply = runner.call("import_and_ocr", args);
    EXPECT_FALSE(reply.has_value()) << dump_compact(*reply);
    return reply.has_value() ? "" : reply.error().text;
  }
  Json stored_documents() { return runner.call("list_documents", {{"clientId", "c1"}}).value(); }
  // A Tesseract that writes the picture it was given into calls.log, a held copy's descriptor
  // path followed to the copy's own path, and reads an INN.
  void fake_tesseract_naming_its_picture() {
    const fs::path bin = t.temp.path() / "bin";
    variables["TESSERACT_PATH"] = (bin / "tesseract").string();
    write_fake_program(
        bin, "tesseract",
        fmt::format("in=$1; case \"$in\" in /proc/self/fd/*) in=$(/usr/bin/readlink \"$in\");; "
                    "esac\necho \"$in\" >> {}; echo 'ИНН 500100732259'",
                    (t.temp.path() / "calls.log").string()));
  }
  // `program` (found on PATH) put behind a wrapper that first runs `first`: a moment just as
  // recognition starts, while the import holds its stored copy.
  void before_running(const std::string& program, const std::string& first) {
    const fs::path bin = t.temp.path() / "wrapped";
    const std::optional<fs::path> real = find_on_path(program, variables["PATH"]);
    ASSERT_TRUE(real.has_value()) << program;
    write_fake_program(bin, program, fmt::format("{}\nexec {} \"$@\"", first, real->string()));
    if (program == "tesseract") variables["TESSERACT_PATH"] = (bin / program).string();
    variables["PATH"] = bin.string() + ":" + variables["PATH"];
  }

  // The documents of the project's recognition corpus `folder` that a scanner gives as plain
  // pages, drawn at 300 dots per inch and imported as the broker imports a scan.
  void expect_scans_give_holders_values(const std::string& folder);

  TestApp t;
  std::map<std::string, std::string> variables;
  CommandRunner runner{t.app};
};

TEST_F(ImportCommand, AScanIsStoredRecognisedAndItsValuesExtracted) {
  // A name that begins with a blank and a dash reaches every program as the same file.
  const fs::path scan = in() / " -Паспорт скан.png";
  test_support::write_png_page(scan, test_support::passport_page());
  Json reply = imported(scan);

  const fs::path copy = documents() / "c1" / (std::string(kFirstId) + ".png");
  const Json& document = reply["document"];
  EXPECT_EQ(document["id"], kFirstId);
  EXPECT_EQ(document["client_id"], "c1");
  EXPECT_EQ(document["document_type"], "image");
  EXPECT_EQ(document["file_path"], copy.string());
  EXPECT_EQ(document["file_hash"], sha256_hex(read_file(scan)));
  EXPECT_EQ(document["ocr_status"], "done");
  EXPECT_EQ(document["expires_at"], nullptr);
  // The name the broker knows the file by stays with the row, for a card that never heard the
  // reply.
  EXPECT_EQ(document["source_name"], " -Паспорт скан.png");
  EXPECT_EQ(read_file(copy), read_file(scan));
  const Json& extracted = reply["extracted"];
  EXPECT_EQ(extracted.value("passport_series", ""), "4509 123456") << document["ocr_text"];
  EXPECT_EQ(extracted.value("passport_code", ""), "770-093");
  EXPECT_EQ(extracted.value("passport_issue_date", ""), "15.03.2012");
  EXPECT_EQ(extracted.value("snils", ""), "112-233-445 95");
  EXPECT_EQ(extracted.value("inn", ""), "500100732259");
  EXPECT_TRUE(reply["ocr_engine"].get<std::string>().ends_with("/tesseract")) << reply;
  EXPECT_EQ(reply["ocr_message"], "Распознано");
  // The stored text is trimmed, and the row is what the reply says.
  const std::string text = document["ocr_text"];
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(stored_documents().size(), 1u);

  // A second import in the same millisecond gets an id of its own instead of replacing the first.
  const fs::path blank = in() / "blank.PNG";
  test_support::write_png_page(blank, {});
  Json second = imported(blank);
  EXPECT_EQ(second["document"]["id"], std::string(kFirstId) + "-2");
  EXPECT_EQ(second["document"]["ocr_status"], "empty");
  EXPECT_EQ(second["document"]["ocr_text"], "");
  EXPECT_EQ(second["document"]["file_path"],
            (documents() / "c1" / (std::string(kFirstId) + "-2.PNG")).string());
  EXPECT_EQ(second["extracted"], Json::object());
  EXPECT_EQ(second["ocr_message"], "Файл распознан, но текст не найден");
  EXPECT_EQ(second["document"]["source_name"], "blank.PNG");
  EXPECT_EQ(stored_documents().size(), 2u);
}

TEST_F(ImportCommand, RefusalsBeforeTheCopyKeepEverythingAsItWas) {
  write_file(in() / "scan.png", "\x89PNG\r\n\x1A\n....");
  write_file(in() / "empty.png", "");
  write_file(in() / "notes.docx", "text");
  fs::create_directory(in() / "folder.png");
  const std::string backup = token_for(in() / "scan.png", TokenKind::backup);
  const std::string spent = token_for(in() / "scan.png");
  ASSERT_TRUE(consume_token(spent, TokenKind::import_file, t.clock));
  const std::string kept = token_for(in() / "scan.png");
  const std::string gone = token_for(in() / "gone.png");

  const struct {
    Json args;
    const char* message;
  } cases[] = {
      {import_args(kept, "c 1"), "идентификатор: только буквы/цифры/_/-"},
      {import_args(kept, ""), "идентификатор: длина 1..64"},
      {import_args(backup), "токен другого типа"},
      {import_args(spent), "токен недействителен или уже использован"},
      {import_args(gone), "файл не найден — выберите его заново"},
      {import_args(token_for(in() / "folder.png")), "файл не найден — выберите его заново"},
      {import_args(token_for(in() / "scan.png"), "c1", " doc-1"),
       "идентификатор: только буквы/цифры/_/-"},
      {import_args(token_for(in() / "empty.png")), "пустой файл нельзя импортировать"},
      {import_args(token_for(in() / "notes.docx")), "неподдерживаемое расширение: .docx"},
      {{{"input", {{"client_id", "c1"}}}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dump_compact(c.args));
    std::string message = refused(c.args);
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_TRUE(message.starts_with("invalid args `input` for command `import_and_ocr`"))
          << message;
    }
    EXPECT_FALSE(fs::exists(documents() / "c1"));
    EXPECT_EQ(stored_documents(), Json::array());
  }
  // A refused client id spends nothing; a token of another kind stays usable for its own; the
  // token of a file that vanished is spent.
  EXPECT_TRUE(consume_token(kept, TokenKind::import_file, t.clock).has_value());
  EXPECT_TRUE(consume_token(backup, TokenKind::backup, t.clock).has_value());
  EXPECT_EQ(refused(import_args(gone)), "токен недействителен или уже использован");
}

TEST_F(ImportCommand, AnUnknownClientLeavesNoCopyBehind) {
  test_support::write_png_page(in() / "scan.png", {});
  const std::string token = token_for(in() / "scan.png");
  EXPECT_EQ(refused(import_args(token, "not-saved-yet")),
            "клиента, к которому относится запись, нет в базе данных — обновите страницу и "
            "повторите");
  EXPECT_FALSE(fs::exists(documents() / "not-saved-yet"));
  EXPECT_EQ(refused(import_args(token, "not-saved-yet")),
            "токен недействителен или уже использован");
  // The folder of a known client keeps its earlier documents when a later row fails.
  EXPECT_EQ(imported(in() / "scan.png")["document"]["ocr_status"], "empty");
  EXPECT_EQ(fs::directory_iterator(documents() / "c1")->path().filename(),
            std::string(kFirstId) + ".png");
}

TEST_F(ImportCommand, AFileHoldingAPathGetsNothingOfTheNamedFile) {
  // A "picture" whose text names another client's scan: Tesseract would read that scan.
  const fs::path other = t.temp.path() / "other client.png";
  test_support::write_png_page(other, test_support::passport_page());
  write_file(in() / "scan.png", other.string() + "\n");
  Json reply = imported(in() / "scan.png");
  EXPECT_EQ(reply["document"]["ocr_status"], "failed");
  EXPECT_EQ(reply["document"]["ocr_text"], "");
  EXPECT_EQ(reply["extracted"], Json::object());
  EXPECT_EQ(reply["ocr_engine"], "none");
  EXPECT_EQ(reply["ocr_message"],
            "OCR не прошёл: файл не является изображением PNG, JPEG или TIFF");
}

TEST_F(ImportCommand, WithoutTesseractTheFileIsKeptUnrecognised) {
  variables["PATH"] = "";
  t.app.ocr.tesseract_locations.clear();
  test_support::write_text_pdf(in() / "справка.pdf", {test_support::passport_page()});
  Json reply = imported(in() / "справка.pdf");
  EXPECT_EQ(reply["document"]["ocr_status"], "unavailable");
  EXPECT_EQ(reply["document"]["document_type"], "pdf");
  EXPECT_EQ(reply["extracted"], Json::object());
  EXPECT_EQ(reply["ocr_engine"], "none");
  EXPECT_EQ(
      reply["ocr_message"],
      "Tesseract не найден (встроенный ресурс отсутствует) — файл сохранён без распознавания");
  EXPECT_EQ(read_file(reply["document"]["file_path"].get<std::string>()),
            read_file(in() / "справка.pdf"));
  EXPECT_EQ(stored_documents()[0]["ocr_status"], "unavailable");
}

TEST_F(ImportCommand, ALongFailureTextIsCutAtThreeHundredCharacters) {
  // A PDF utility that a signal ends, kept in a folder of Cyrillic letters whose length makes
  // its failure text ("{program} прерван сигналом 1") exactly as long as the test asks.
  write_file(in() / "scan.pdf", "%PDF-1.4\n");
  const std::string ending = "/pdftoppm прерван сигналом 1";
  // The folders start in a short folder of /tmp of their own: under TMPDIR, a long one would
  // make the path longer than the text the test asks for before a letter is added.
  const TempDir short_base("vellumark-cut", "/tmp");
  const fs::path outer = short_base.path() / "ж";
  const auto chars = [](std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  for (std::size_t length : {300u, 301u}) {
    SCOPED_TRACE(length);
    const std::size_t fixed = chars(outer.string()) + 1 + chars(ending);
    ASSERT_LT(fixed, length);
    // A name holds at most 255 bytes: the letters go into folders of 100 each.
    fs::path bin = outer;
    std::size_t letters = length - fixed;
    while (letters > 0) {
      const std::size_t here = std::min<std::size_t>(letters, letters > 100 ? 99 : 100);
      std::string name;
      for (std::size_t i = 0; i < here; ++i) name += "ж";
      bin /= name;
      letters -= here;
      if (letters > 0) --letters;  // the slash before the next folder
    }
    write_fake_program(bin, "pdftoppm", "kill -HUP $$");
    write_fake_program(bin, "tesseract", "exit 0");
    variables["PATH"] = bin.string();
    variables["TESSERACT_PATH"] = (bin / "tesseract").string();
    const std::string text = (bin / "pdftoppm").string() + " прерван сигналом 1";
    ASSERT_EQ(chars(text), length);
    Json reply = imported(in() / "scan.pdf");
    EXPECT_EQ(reply["document"]["ocr_status"], "failed");
    EXPECT_EQ(reply["ocr_message"],
              "OCR не прошёл: " + truncate_chars(text, 300) + (length == 301 ? "…" : ""));
  }
}

// Damaged files are kept, with a status that says in Russian what is wrong and what to do; what
// poppler and Tesseract said about the file goes to the log, never to the card. A picture cut
// short is refused whatever its kind and size: Tesseract refuses one it reads itself, and one
// scaled down first is refused as it is read (a JPEG's decoder would otherwise fill its missing
// rows with grey, and the lower part of the page would read as blank).
TEST_F(ImportCommand, BrokenFilesEndInAStatusWithTheCopyAndRowConsistent) {
  auto cut_in_half = [&](const std::function<void(const fs::path&)>& write) {
    const fs::path whole = t.temp.path() / "whole";
    write(whole);
    const std::string bytes = read_file(whole);
    fs::remove(whole);
    return bytes.substr(0, bytes.size() / 2);
  };
  using test_support::kPageHeight;
  using test_support::kPageWidth;
  const test_support::GreyRows page =
      test_support::enlarged_page(test_support::passport_page(), 1, kPageWidth);
  // Past the recognition's bound: scaled down before Tesseract sees them.
  const test_support::GreyRows large_page =
      test_support::enlarged_page(test_support::passport_page(), 1, 12000);
  const std::string refused_by_tesseract =
      "OCR не прошёл: картинка повреждена или Tesseract не читает её формат — сохраните её заново "
      "как PNG или JPEG и импортируйте снова";
  const std::string cut_short = "OCR не прошёл: " + std::string(kDamagedPicture);
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
    std::string logged;  // what the log line holds of the programs' own words
  } cases[] = {
      {"broken.pdf", "%PDF-1.7\nnot a document\n",
       "OCR не прошёл: файл повреждён или это не PDF — откройте его в программе просмотра, "
       "сохраните заново как PDF и импортируйте снова",
       "Syntax Error"},
      {"photo.jpg", "GIF89a not really a jpeg",
       "OCR не прошёл: файл не является изображением PNG, JPEG или TIFF",
       "файл не является изображением PNG, JPEG или TIFF"},
      {"cut.png",
       cut_in_half([&](const fs::path& p) { write_png(p, kPageWidth, kPageHeight, page); }),
       refused_by_tesseract, "Error"},
      {"cut.jpg",
       cut_in_half([&](const fs::path& p) { write_jpeg(p, kPageWidth, kPageHeight, page); }),
       refused_by_tesseract, "Premature end of JPEG file"},
      {"cut large.png",
       cut_in_half([&](const fs::path& p) { write_png(p, 12000, kPageHeight, large_page); }),
       cut_short, std::string(kDamagedPicture)},
      {"cut large.jpg",
       cut_in_half([&](const fs::path& p) { write_jpeg(p, 12000, kPageHeight, large_page); }),
       cut_short, std::string(kDamagedPicture)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(in() / c.name, c.bytes);
    ::testing::internal::CaptureStderr();
    Json reply = imported(in() / c.name);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply["document"]["ocr_status"], "failed");
    EXPECT_EQ(reply["ocr_message"], c.message);
    EXPECT_EQ(english_words(c.message), std::vector<std::string>{});
    EXPECT_TRUE(log.starts_with("vellumark: document " +
                                reply["document"]["id"].get<std::string>() +
                                " is kept unrecognised: "))
        << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(read_file(reply["document"]["file_path"].get<std::string>()), c.bytes);
    EXPECT_EQ(reply["document"]["file_hash"], sha256_hex(c.bytes));
  }
  EXPECT_EQ(stored_documents().size(), std::size(cases));
  for (const Json& row : stored_documents()) EXPECT_EQ(row["ocr_status"], "failed");
}

// The broker's file is opened once; a FIFO or a device put at its name is refused at once
// instead of holding the command worker (and every command behind it) for ever.
TEST_F(ImportCommand, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((in() / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", in() / "zero.png");
  for (const char* name : {"fifo.png", "zero.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(refused(import_args(token_for(in() / name))), "файл не найден — выберите его заново");
  }
  EXPECT_FALSE(fs::exists(documents() / "c1"));
  // A link to a regular file is the file the broker chose.
  test_support::write_png_page(in() / "real.png", {});
  fs::create_symlink(in() / "real.png", in() / "link.png");
  EXPECT_EQ(imported(in() / "link.png")["document"]["ocr_status"], "empty");
}

// What recognition reads is the stored copy, checked against what was read from the source, so
// the text kept with a document is the text of the file kept.
TEST_F(ImportCommand, RecognitionReadsTheStoredCopyAndNamesThePictureThatShowsIt) {
  fake_tesseract_naming_its_picture();
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
    const char* extension;  // of the stored copy
    bool picture;           // the copy itself is the picture the page shows
  } cases[] = {
      {"скан.png", [](const fs::path& p) { write_file(p, tiny_png()); }, "png", true},
      {"фото.JPEG", [](const fs::path& p) { write_jpeg(p, 2, 2, white_rows(2)); }, "JPEG", true},
      // The web view draws no TIFF.
      {"скан.tiff",
       [](const fs::path& p) {
         write_tiff(p, {{2, 2, white_rows(2)}});
       },
       "tiff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(t.temp.path() / "calls.log");
    c.write(in() / c.name);
    Json reply = imported(in() / c.name);
    const std::string id = reply["document"]["id"];
    const fs::path copy = documents() / "c1" / (id + "." + c.extension);
    EXPECT_EQ(read_file(t.temp.path() / "calls.log"), copy.string() + "\n");
    EXPECT_EQ(reply["extracted"]["inn"], "500100732259");
    EXPECT_EQ(reply["preview_file"], c.picture ? copy.filename().string() : "");
  }
}

// A picture past the bounds is recognised from a smaller copy made in a private temporary folder,
// and shown through a smaller copy kept beside it: never handed whole to Tesseract or the web view.
TEST_F(ImportCommand, APictureTooLargeIsRecognisedAndShownThroughSmallerCopies) {
  fake_tesseract_naming_its_picture();
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    bool recognised_as_is;
    PageSize shown;
  } cases[] = {
      {5000, 3000, true, {1250, 750}},    // within recognition's bound, past the shown one
      {12000, 3000, false, {1334, 334}},  // past both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    fs::remove(t.temp.path() / "calls.log");
    write_png(in() / "скан.png", c.width, c.height, white_rows(c.width));
    Json reply = imported(in() / "скан.png");
    const std::string id = reply["document"]["id"];
    const fs::path copy = documents() / "c1" / (id + ".png");
    const std::string called = read_file(t.temp.path() / "calls.log");
    if (c.recognised_as_is) {
      EXPECT_EQ(called, copy.string() + "\n");
    } else {
      EXPECT_TRUE(called.starts_with((t.data() / "scratch" / "ocr-").string()) &&
                  called.ends_with("/picture.png\n"))
          << called;
    }
    EXPECT_TRUE(fs::is_empty(t.temp.path() / "tmp"));
    EXPECT_TRUE(!fs::exists(t.data() / "scratch") || fs::is_empty(t.data() / "scratch"));
    EXPECT_EQ(reply["document"]["ocr_status"], "done");
    EXPECT_EQ(reply["extracted"]["inn"], "500100732259");
    EXPECT_EQ(reply["preview_file"], id + ".preview.png");
    auto shown = read_picture_size(documents() / "c1" / (id + ".preview.png"));
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ(shown->pages, std::vector<PageSize>{c.shown});
    EXPECT_FALSE(fs::exists(documents() / "c1" / (id + ".preview.png.part")));
    // The stored copy is the broker's file, untouched.
    EXPECT_EQ(read_file(copy), read_file(in() / "скан.png"));
  }
}

// A recognition program that runs past its memory limit ends the recognition as failed, with the
// cause told; the document is kept.
TEST_F(ImportCommand, ARecognitionProgramPastItsMemoryLimitFailsAndSaysWhy) {
  variables["TESSERACT_PATH"] = VELLUMARK_FAKE_MEMORY_HOG;
  t.app.ocr.memory_limit = 256ull << 20;
  t.app.ocr.tesseract_env = {{"FAKE_MEGABYTES", "1024"}};
  write_file(in() / "scan.png", tiny_png());
  Json reply = imported(in() / "scan.png");
  EXPECT_EQ(reply["document"]["ocr_status"], "failed");
  EXPECT_EQ(reply["ocr_message"],
            "OCR не прошёл: Tesseract прерван сигналом 6: вероятно, ему не хватило памяти "
            "(предел 256 МБ)");
  EXPECT_EQ(stored_documents()[0]["ocr_status"], "failed");
}

// The page images of a client's scanned statement are made in the program's own scratch folder,
// private inside the data folder, never in the system's temporary folder, and go with the import.
TEST_F(ImportCommand, PageImagesLiveInTheProgramsOwnScratchFolderOnlyWhileRecognised) {
  fake_tesseract_naming_its_picture();
  test_support::write_scanned_pdf(in() / "выписка.pdf", test_support::income_statement_pages());
  Json reply = imported(in() / "выписка.pdf");
  EXPECT_EQ(reply["document"]["ocr_status"], "done");
  const std::string called = read_file(t.temp.path() / "calls.log");
  const std::regex page(
      fmt::format("{}/ocr-[A-Za-z0-9]{{6}}/page-[12]\\.png\n", (t.data() / "scratch").string()));
  std::smatch found;
  std::string rest = called;
  int pages = 0;
  while (std::regex_search(rest, found, page, std::regex_constants::match_continuous)) {
    ++pages;
    rest = found.suffix();
  }
  EXPECT_EQ(pages, 2) << called;
  EXPECT_EQ(rest, "") << called;
  struct stat info {};
  ASSERT_EQ(::stat((t.data() / "scratch").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(t.data() / "scratch"));
  EXPECT_TRUE(fs::is_empty(t.temp.path() / "tmp"));
}

// A scan read on its first pages says so in the import's message, with the count poppler gives;
// a scan of no more pages than are read, and a text layer (read whole), keep the message as it is.
TEST_F(ImportCommand, AScanReadOnItsFirstPagesSaysHowManyItHas) {
  using namespace test_support;
  fake_tesseract_naming_its_picture();
  const std::vector<PageLines> five = {passport_page(), bank_form_statement_page(),
                                       questionnaire_page(), birth_certificate_page(),
                                       employment_record_page()};
  write_scanned_pdf(in() / "пять страниц.pdf", five);
  write_scanned_pdf(in() / "три страницы.pdf", {five.begin(), five.begin() + 3});
  write_long_text_pdf(in() / "текст.pdf", passport_page(), 5);
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"пять страниц.pdf", "Распознано · распознаны страницы 1–3 из 5"},
      {"три страницы.pdf", "Распознано"},
      {"текст.pdf", "Распознано"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Json reply = imported(in() / c.file);
    EXPECT_EQ(reply["document"]["ocr_status"], "done");
    EXPECT_EQ(reply["ocr_message"], c.message);
  }
  // Pages 1 to 3 were recognised, no others.
  const std::string called = read_file(t.temp.path() / "calls.log");
  EXPECT_NE(called.find("/page-3.png"), std::string::npos) << called;
  EXPECT_EQ(called.find("/page-4.png"), std::string::npos) << called;
  // Without pdfinfo the scan still imports, its count untold.
  const fs::path bin = t.temp.path() / "no-pdfinfo";
  for (const char* tool : {"pdftotext", "pdftoppm"}) {
    write_fake_program(
        bin, tool, fmt::format("exec {} \"$@\"", find_on_path(tool, variables["PATH"])->string()));
  }
  variables["PATH"] = bin.string();
  Json untold = imported(in() / "пять страниц.pdf");
  EXPECT_EQ(untold["document"]["ocr_status"], "done");
  EXPECT_EQ(untold["ocr_message"], "Распознано");
}

// A PDF is shown by a picture of its first page, made at import beside the copy.
TEST_F(ImportCommand, APdfGetsAPictureOfItsFirstPage) {
  test_support::write_text_pdf(in() / "справка.pdf", {test_support::passport_page()});
  Json reply = imported(in() / "справка.pdf");
  const std::string id = reply["document"]["id"];
  EXPECT_EQ(reply["preview_file"], id + ".preview.png");
  const std::string picture = read_file(documents() / "c1" / (id + ".preview.png"));
  ASSERT_TRUE(picture.starts_with("\x89PNG\r\n\x1A\n"));
  // Width and height from the header: the long side is the bound, the page keeps its shape.
  auto number = [&](std::size_t at) {
    return (static_cast<unsigned char>(picture[at]) << 24) |
           (static_cast<unsigned char>(picture[at + 1]) << 16) |
           (static_cast<unsigned char>(picture[at + 2]) << 8) |
           static_cast<unsigned char>(picture[at + 3]);
  };
  EXPECT_EQ(number(20), 1400);
  EXPECT_LT(number(16), 1400);
  EXPECT_FALSE(fs::exists(documents() / "c1" / (id + ".preview.png.part")));
  // Without pdftoppm there is no picture, and the import is none the worse.
  variables["PATH"] = "/nowhere";
  variables["TESSERACT_PATH"] = "/usr/bin/tesseract";
  Json bare = imported(in() / "справка.pdf");
  EXPECT_EQ(bare["preview_file"], "");
  EXPECT_EQ(bare["document"]["ocr_status"], "unavailable");
}

// A text layer of hundreds of pages keeps its beginning: the stored text, the reply and the
// values come from at most the cap, and the message says so.
TEST_F(ImportCommand, AVeryLongTextIsCutAtTheCapAndSaysSo) {
  test_support::write_long_text_pdf(in() / "договор.pdf", test_support::passport_page(), 2000);
  Json reply = imported(in() / "договор.pdf");
  EXPECT_EQ(reply["document"]["ocr_status"], "done");
  EXPECT_EQ(reply["ocr_message"], "Распознано (сохранено начало текста: 256 КБ)");
  const std::string text = reply["document"]["ocr_text"];
  EXPECT_LE(text.size(), kRecognisedTextCap);
  EXPECT_GT(text.size(), kRecognisedTextCap / 2);
  EXPECT_EQ(reply["extracted"]["inn"], "500100732259");
  EXPECT_EQ(stored_documents()[0]["ocr_text"], text);
}

// One deadline for the whole import: a recogniser that never ends is stopped when it is over,
// and the document is kept with the failure.
TEST_F(ImportCommand, AnImportAnswersWithinItsDeadline) {
  const fs::path bin = t.temp.path() / "bin";
  variables["TESSERACT_PATH"] = (bin / "tesseract").string();
  write_fake_program(bin, "tesseract", "exec /bin/sleep 600");
  t.app.ocr.import_limit = std::chrono::milliseconds(2500);  // 0.5 s of it for recognition
  write_file(in() / "scan.png", tiny_png());
  Json reply = imported(in() / "scan.png");
  EXPECT_EQ(reply["document"]["ocr_status"], "failed");
  EXPECT_EQ(reply["ocr_message"],
            "OCR не прошёл: распознавание не уложилось в 1 с и было остановлено");
  EXPECT_EQ(stored_documents()[0]["ocr_status"], "failed");
}

// An import under the id of a document already stored, the client's own or another client's, is
// refused before anything is written: the document keeps its card, its copy and its text, and the
// file is to be chosen again (its token is spent).
TEST_F(ImportCommand, AnImportUnderAnIdThatNamesADocumentIsRefused) {
  ASSERT_TRUE(runner.call("create_client", {{"input", {{"id", "c2"}}}}).has_value());
  test_support::write_png_page(in() / "паспорт.png", test_support::passport_page());
  auto first = runner.call("import_and_ocr",
                           import_args(token_for(in() / "паспорт.png"), "c1", "passport-1"));
  ASSERT_TRUE(first.has_value()) << first.error();
  write_file(in() / "другой.png", tiny_png());
  for (const char* client : {"c1", "c2"}) {
    SCOPED_TRACE(client);
    const std::string token = token_for(in() / "другой.png");
    EXPECT_EQ(refused(import_args(token, client, "passport-1")),
              "документ «passport-1» уже есть — импорт под этим идентификатором не выполнен, "
              "прежний документ не изменён");
    EXPECT_EQ(refused(import_args(token, client, "passport-1")),
              "токен недействителен или уже использован");
  }
  EXPECT_EQ(stored_documents(), Json::array({as_listed(*first)}));
  EXPECT_EQ(read_file(documents() / "c1" / "passport-1.png"), read_file(in() / "паспорт.png"));
  EXPECT_FALSE(fs::exists(documents() / "c2"));
  for (const auto& entry : fs::directory_iterator(documents() / "c1")) {
    EXPECT_TRUE(entry.path().stem() == "passport-1" ||
                entry.path().filename() == "passport-1.preview.png")
        << entry.path();
  }
}

// The documents folder moved to another disk with a link left in its place, and a client's
// folder kept elsewhere behind a link of its own, are the broker's arrangement: imports work and
// land behind the links, and the documents are listed. A link at the scratch folder, which holds
// only temporaries, is set aside, kept, and the page images of a scan are made in a real one.
TEST_F(ImportCommand, DocumentsBehindLinksAreImportedThereAndListed) {
  const fs::path disk = t.temp.path() / "other-disk";
  fs::create_directories(disk / "documents");
  fs::create_directories(disk / "Иванов");
  fs::create_directories(disk / "scratch");
  fs::create_directory_symlink(disk / "documents", documents());
  fs::create_directory_symlink(disk / "Иванов", disk / "documents" / "c2");
  fs::create_directory_symlink(disk / "scratch", t.data() / "scratch");
  ASSERT_TRUE(runner.call("create_client", {{"input", {{"id", "c2"}}}}));
  fake_tesseract_naming_its_picture();
  test_support::write_scanned_pdf(in() / "выписка.pdf", test_support::income_statement_pages());

  for (const char* client : {"c1", "c2"}) {
    SCOPED_TRACE(client);
    auto reply =
        runner.call("import_and_ocr", import_args(token_for(in() / "выписка.pdf"), client));
    ASSERT_TRUE(reply.has_value()) << reply.error();
    const Json& document = (*reply)["document"];
    const std::string id = document["id"];
    EXPECT_EQ(document["ocr_status"], "done");
    EXPECT_EQ(document["file_path"], (documents() / client / (id + ".pdf")).string());
    EXPECT_EQ((*reply)["preview_file"], id + ".preview.png");
    const fs::path behind =
        std::string(client) == "c1" ? disk / "documents" / "c1" : disk / "Иванов";
    EXPECT_EQ(read_file(behind / (id + ".pdf")), read_file(in() / "выписка.pdf"));
    EXPECT_TRUE(looks_like_picture(read_file(behind / (id + ".preview.png"))));
    EXPECT_EQ(runner.call("list_documents", {{"clientId", client}}).value(),
              Json::array({as_listed(*reply)}));
  }
  EXPECT_TRUE(fs::is_symlink(documents()));
  EXPECT_TRUE(fs::is_symlink(disk / "documents" / "c2"));
  EXPECT_NE(read_file(t.temp.path() / "calls.log").find((t.data() / "scratch").string() + "/ocr-"),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(t.data() / "scratch")));
  EXPECT_EQ(fs::read_symlink(t.data() / kSetAsideScratchLink), disk / "scratch");
  EXPECT_TRUE(fs::is_empty(disk / "scratch"));
}

// The store's name for the copy made to lead elsewhere or nowhere while the programs run: the
// client's folder renamed and another put in its place (holding another client's passport and
// picture under the names of this import's copy and picture), or renamed and an empty one made,
// the documents link re-pointed, the documents disk gone, or unmounted: what an unmounted disk
// leaves at its mount point, the documents folder itself or the folder its link leads to, is an
// empty folder of the disk below, which the swap of the real folder for an empty one makes here.
// Recognition still reads the copy the import stored, but a row would name whatever stands at the
// store's name now, so the import is refused with its cause, the documents disk's when the
// store's name no longer leads to the store: no row, no copy or picture of its own left, the other
// files as they were, and the next import works. The moments: a picture's Tesseract, a scan's
// page images and a text-layer PDF's picture (pdftoppm), a scan's pdftotext.
TEST_F(ImportCommand, AStoreNameThatNoLongerLeadsToTheCopyIsRefusedWithItsCause) {
  using test_support::PageLines;
  const fs::path disk = t.temp.path() / "disk";
  const fs::path gone = t.temp.path() / "disk-gone";
  const fs::path other = t.temp.path() / "other";
  const std::string cause = os_cause_text(ENOENT);
  const auto png = test_support::write_png_page;
  const auto layer = [](const fs::path& p, const PageLines& page) {
    test_support::write_text_pdf(p, {page});
  };
  const auto scan = [](const fs::path& p, const PageLines& page) {
    test_support::write_scanned_pdf(p, {page});
  };
  const std::string c1 = (documents() / "c1").string();
  const std::string c1_old = (documents() / "c1-old").string();
  const std::string rename_and_replace = fmt::format("/bin/mv '{}' '{}' && /bin/mv '{}' '{}'", c1,
                                                     c1_old, (other / "c1").string(), c1);
  // The disk's folders go aside and leave an empty folder at their mount point.
  const auto unmount = [](const fs::path& mount_point, const fs::path& aside) {
    return fmt::format("/bin/mv '{0}' '{1}' && /bin/mkdir '{0}'", mount_point.string(),
                       aside.string());
  };
  const fs::path documents_gone = t.temp.path() / "documents-gone";
  const auto plain = variables;
  const struct {
    const char* program;
    const char* id;
    const char* extension;
    std::function<void(const fs::path&, const PageLines&)> write;
    bool behind_link;  // the documents folder is a link to `disk`
    std::string meanwhile;
    std::string refusal;
    fs::path held;    // where the folder the copy went to is then
    fs::path others;  // where the other client's files are then
  } cases[] = {
      {"tesseract", "picture", "png", png, false, rename_and_replace,
       test_support::kClientMoved + test_support::kAnotherFile, c1_old, c1},
      {"pdftoppm", "layer", "pdf", layer, false, rename_and_replace,
       test_support::kClientMoved + test_support::kAnotherFile, c1_old, c1},
      {"pdftoppm", "scan", "pdf", scan, false,
       fmt::format("/bin/mv '{}' '{}' && /bin/mkdir '{}'", c1, c1_old, c1),
       test_support::kClientMoved + cause, c1_old, other / "c1"},
      {"tesseract", "unplugged", "png", png, true,
       fmt::format("/bin/mv '{}' '{}'", disk.string(), gone.string()),
       test_support::kStoreMoved + cause, gone / "c1", other / "c1"},
      {"pdftotext", "re-pointed", "pdf", scan, true,
       fmt::format("/bin/ln -sfn '{}' '{}'", other.string(), documents().string()),
       test_support::kStoreMoved + test_support::kAnotherFile, disk / "c1", other / "c1"},
      {"tesseract", "unmounted-behind-link", "png", png, true, unmount(disk, gone),
       test_support::kStoreMoved + cause, gone / "c1", other / "c1"},
      {"pdftoppm", "unmounted", "pdf", scan, false, unmount(documents(), documents_gone),
       test_support::kStoreMoved + cause, documents_gone / "c1", other / "c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // remove_all takes a link away, never what it leads to.
    for (const fs::path& folder : {documents(), disk, gone, other, documents_gone}) {
      fs::remove_all(folder);
    }
    fs::create_directories(disk);
    if (c.behind_link) {
      fs::create_directory_symlink(disk, documents());
    } else {
      fs::create_directories(documents());
    }
    const std::string copy = fmt::format("{}.{}", c.id, c.extension);
    const std::string picture = document_preview_name(c.id);
    const fs::path source = in() / ("паспорт." + std::string(c.extension));
    c.write(source, test_support::passport_page());
    fs::create_directories(other / "c1");
    c.write(other / "c1" / copy, test_support::passport_in_pairs_page());
    const std::string others_copy = read_file(other / "c1" / copy);
    write_file(other / "c1" / picture, "the other client's picture");
    // Only the first run of the program is the moment: a scan's pdftoppm runs twice.
    const fs::path moment = t.temp.path() / (std::string(c.id) + ".moment");
    variables = plain;
    before_running(c.program, fmt::format("[ -e '{0}' ] || {{ {1} && : > '{0}'; }}",
                                          moment.string(), c.meanwhile));

    const Json before = stored_documents();
    EXPECT_EQ(refused(import_args(token_for(source), "c1", c.id)), c.refusal);
    ASSERT_TRUE(fs::exists(moment)) << "the store's names were never changed";
    EXPECT_EQ(stored_documents(), before);
    EXPECT_FALSE(fs::exists(c.held / copy));
    EXPECT_FALSE(fs::exists(c.held / picture));
    EXPECT_EQ(read_file(c.others / copy), others_copy);
    EXPECT_EQ(read_file(c.others / picture), "the other client's picture");

    variables = plain;
    // The disk plugged in again.
    for (const auto& [aside, mount_point] :
         {std::pair{gone, disk}, {documents_gone, documents()}}) {
      if (!fs::exists(aside)) continue;
      fs::remove_all(mount_point);
      fs::rename(aside, mount_point);
    }
    auto next = runner.call("import_and_ocr", import_args(token_for(source)));
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ((*next)["document"]["ocr_status"], "done");
    const Json after = stored_documents();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), as_listed(*next)), 1);
    EXPECT_EQ(read_file((*next)["document"]["file_path"].get<std::string>()), read_file(source));
    EXPECT_EQ(read_file(c.others / copy), others_copy);
  }
}

// A client's folder removed while the import runs takes the copy with it (and a copy may go
// alone): the broker reads that, with the system's cause, not a recognition failure, although
// Tesseract still read the copy it was handed; nothing of the import is left, and the next
// import makes the folder anew.
TEST_F(ImportCommand, ACopyRemovedMidImportIsToldAsThatWithItsCause) {
  test_support::write_png_page(in() / "паспорт.png", test_support::passport_page());
  const std::string cause = os_cause_text(ENOENT);
  const auto plain = variables;
  const struct {
    const char* what;
    std::string command;
    std::string text;
  } cases[] = {
      {"the client's folder", fmt::format("/bin/rm -r '{}'", (documents() / "c1").string()),
       test_support::kFolderGone + cause},
      {"the copy", fmt::format("/bin/rm '{}'/*", (documents() / "c1").string()),
       test_support::kCopyGone + cause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    variables = plain;
    before_running("tesseract", c.command);
    EXPECT_EQ(refused(import_args(token_for(in() / "паспорт.png"))), c.text);
    EXPECT_EQ(stored_documents(), Json::array());
    EXPECT_TRUE(!fs::exists(documents() / "c1") || fs::is_empty(documents() / "c1"));
  }
  variables = plain;
  EXPECT_EQ(imported(in() / "паспорт.png")["document"]["ocr_status"], "done");
}

// Links at the documents folder and at a client's folder are followed, so one that leads round
// in a circle is told as that; nothing is stored.
TEST_F(ImportCommand, ALinkInACircleAtTheDocumentsFolderIsToldAsThat) {
  test_support::write_png_page(in() / "scan.png", {});
  fs::create_directories(documents());
  fs::create_directory_symlink(documents() / "c1", documents() / "c1");
  EXPECT_EQ(refused(import_args(token_for(in() / "scan.png"))),
            "на месте папки документов клиента ссылка, которая ведёт по кругу — исправьте её, "
            "чтобы она вела на настоящую папку");
  EXPECT_EQ(stored_documents(), Json::array());
  EXPECT_TRUE(fs::is_symlink(documents() / "c1"));
}

TEST_F(ImportCommand, AGivenDocumentIdIsUsedAsReceived) {
  test_support::write_png_page(in() / "scan.png", {});
  auto reply =
      runner.call("import_and_ocr", import_args(token_for(in() / "scan.png"), "c1", "passport-1"));
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["document"]["id"], "passport-1");
  for (const char* blank : {"", "  "}) {
    auto generated =
        runner.call("import_and_ocr", import_args(token_for(in() / "scan.png"), "c1", blank));
    ASSERT_TRUE(generated.has_value()) << generated.error();
    EXPECT_TRUE((*generated)["document"]["id"].get<std::string>().starts_with(kFirstId));
  }
}

// Draws each text of the corpus `folder` marked as a scan and imports it; the values the import
// answers with must be the holder's true values, none lost from the holder's labelled place.
void ImportCommand::expect_scans_give_holders_values(const std::string& folder) {
  const std::vector<test_support::CorpusText> texts = test_support::corpus_texts(folder);
  const bool phones = test_support::phones_judged(texts);
  std::size_t drawn = 0;
  for (const test_support::CorpusText& text : texts) {
    if (!text.truth.scan) continue;
    const fs::path scan = in() / (text.truth.name + ".png");
    test_support::write_fitted_png_page(scan, test_support::lines_of(text.text));
    const Json reply = imported(scan);
    std::vector<ExtractedField> fields;
    for (const auto& [key, value] : reply["extracted"].items()) {
      fields.push_back({key, value.get<std::string>()});
    }
    test_support::expect_holders_values(text, fields, phones,
                                        reply["document"].value("ocr_text", std::string()));
    ++drawn;
  }
  // A corpus that marks no scan, or a folder not found, must not pass as read.
  EXPECT_GT(drawn, 0u) << "no scan-marked text in " << test_support::corpus_folder(folder);
}

// The documents of the project's recognition corpora that a scanner gives as plain pages, drawn at
// 300 dots per inch and read by the machine's Tesseract through the real import.
TEST_F(ImportCommand, OwnCorpusDocumentsDrawnAsScansGiveTheirHoldersValues) {
  expect_scans_give_holders_values("own");
}

TEST_F(ImportCommand, HeldOutCorpusDocumentsDrawnAsScansGiveTheirHoldersValues) {
  expect_scans_give_holders_values("holdout");
}

TEST_F(ImportCommand, SecondHeldOutCorpusDocumentsDrawnAsScansGiveTheirHoldersValues) {
  expect_scans_give_holders_values("holdout2");
}

}  // namespace
}  // namespace vellumark
