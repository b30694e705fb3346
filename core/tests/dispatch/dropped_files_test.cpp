/*
 * Tests the queue that holds dropped files until the page takes them, each handed over as a name
 * and a one-use import token. The fixture makes files in a temporary folder and gives each test
 * its own fake clock, token store and queue. The last test instead goes through
 * push_dropped_files, consume_token and the take_dropped_files command, which share a queue and a
 * token store across the process.
 */
#include "dispatch/dropped_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app_context.h"
#include "base/failure_checks.h"
#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "commands/command_runner.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// A scratch folder in which the tests make the files they drop.
class DroppedFiles : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) {
    const fs::path path = dir_ / name;
    // Each file gets one byte, so it exists as a regular file for the queue's checks.
    std::ofstream(path) << "x";
    return path;
  }
  std::vector<fs::path> files(const std::string& stem, int count) {
    std::vector<fs::path> out;
    for (int i = 0; i < count; ++i) out.push_back(file(stem + std::to_string(i) + ".pdf"));
    return out;
  }
  static std::vector<std::string> names(const std::vector<FileToken>& entries) {
    std::vector<std::string> out;
    for (const FileToken& entry : entries) out.push_back(entry.name);
    return out;
  }

  TempDir scratch_{"drops"};
  const fs::path dir_ = scratch_.path();
  FakeClock clock_;
  TokenStore tokens_;
  DroppedQueue queue_;
};

TEST_F(DroppedFiles, QueuesOnlyExistingImportableFilesInDropOrder) {
  fs::create_directory(dir_ / "folder.pdf");
  // link.png points at a PDF made just below. It is queued under its own name, because its own
  // extension is png and it leads to an existing file.
  fs::create_symlink(dir_ / "scan.PDF", dir_ / "link.png");
  const std::vector<fs::path> drop = {
      file("scan.PDF"),    dir_ / "folder.pdf", file("archive.zip"), file("photo.jpeg"),
      file("noextension"), file(".pdf"),        file("file."),       dir_ / "missing.pdf",
      file("a.tar.TIFF"),  dir_ / "link.png",   file("x.Jpg"),       file("y.tif"),
      file("z.png"),       file("pdf"),         file("doc.pdf.exe"),
  };
  // Kept: existing files whose last extension is pdf, jpeg, jpg, tif, tiff or png in any case.
  // Dropped: the folder, the missing file, zip, no extension, a bare .pdf, a trailing dot, a plain
  // name "pdf", and .exe after .pdf.
  queue_.push(drop, tokens_, clock_);
  const auto taken = queue_.take();
  EXPECT_EQ(names(taken), (std::vector<std::string>{"scan.PDF", "photo.jpeg", "a.tar.TIFF",
                                                    "link.png", "x.Jpg", "y.tif", "z.png"}));
  // Each entry's token leads an import to the file as dropped.
  auto path = tokens_.consume(taken[1].token, TokenKind::import_file, clock_);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, dir_ / "photo.jpeg");
}

TEST_F(DroppedFiles, SkipsNamesThatAreNotUtf8) {
  queue_.push({file("ok.pdf"), file("bad\xff.pdf")}, tokens_, clock_);
  EXPECT_EQ(names(queue_.take()), std::vector<std::string>{"ok.pdf"});
}

TEST_F(DroppedFiles, KeepsTheNewestThirtyEntries) {
  // 35 files in one push, so the oldest five go, leaving a5 to a34.
  queue_.push(files("a", 35), tokens_, clock_);
  auto taken = queue_.take();
  ASSERT_EQ(taken.size(), 30u);
  EXPECT_EQ(taken.front().name, "a5.pdf");
  EXPECT_EQ(taken.back().name, "a34.pdf");

  queue_.push(files("old", 10), tokens_, clock_);
  // The limit counts the whole queue across pushes: 10 + 25 = 35, so old0 to old4 go, and old5 to
  // old9 lead before new0 to new24.
  queue_.push(files("new", 25), tokens_, clock_);
  taken = queue_.take();
  ASSERT_EQ(taken.size(), 30u);
  EXPECT_EQ(taken[0].name, "old5.pdf");
  EXPECT_EQ(taken[4].name, "old9.pdf");
  EXPECT_EQ(taken[5].name, "new0.pdf");
  EXPECT_EQ(taken[29].name, "new24.pdf");
}

TEST_F(DroppedFiles, ATakeEmptiesTheQueue) {
  EXPECT_TRUE(queue_.take().empty());
  queue_.push({file("a.pdf")}, tokens_, clock_);
  queue_.push({file("b.png")}, tokens_, clock_);
  EXPECT_EQ(names(queue_.take()), (std::vector<std::string>{"a.pdf", "b.png"}));
  EXPECT_TRUE(queue_.take().empty());
}

TEST_F(DroppedFiles, TheCommandHandsOverTheProcesssQueueAsFileTokens) {
  // The folder and the .txt file fail the same filter, leaving one entry.
  push_dropped_files({file("скан.pdf"), dir_, file("notes.txt")}, clock_);
  AppContext app;
  // app.clock is the same fake clock the drop used, so the token consumed below is measured
  // against it.
  app.clock = &clock_;
  test_support::CommandRunner runner(app);
  auto reply = runner.call_text("take_dropped_files");
  ASSERT_TRUE(reply.has_value()) << reply.error();
  const Json taken = reply->value();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]["name"], "скан.pdf");
  const std::string token = taken[0]["token"];
  // The raw text fixes the field order: name, then token.
  EXPECT_EQ(reply->text(), R"([{"name":"скан.pdf","token":")" + token + R"("}])");
  EXPECT_EQ(*consume_token(token, TokenKind::import_file, clock_), dir_ / "скан.pdf");
  // A second take finds the shared queue empty.
  EXPECT_EQ(runner.call_text("take_dropped_files")->text(), "[]");
}

}  // namespace
}  // namespace vellumark
