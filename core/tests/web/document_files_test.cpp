#include "web/document_files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "base/temp_dir.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "ocr/picture_fixtures.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;

constexpr std::string_view kPageOrigin = "vellumark://app";
const std::string kStoredPng = test_support::png_bytes(40, 30, test_support::white_rows(40));
// The largest picture shown as it is: 4,000 pixels a side.
const std::string kWidestPng = test_support::png_bytes(4000, 2, test_support::white_rows(4000));

// Two clients' documents folders, as the import leaves them, and things put there from outside.
class DocumentFiles : public ::testing::Test {
 protected:
  DocumentFiles() {
    fs::create_directories(root() / "c1");
    fs::create_directories(root() / "c2");
    write_file(root() / "c1" / "d1.png", kStoredPng);
    test_support::write_jpeg(root() / "c1" / "d2.JPG", 30, 40, test_support::white_rows(30));
    stored_jpeg = test_support::read_file(root() / "c1" / "d2.JPG");
    write_file(root() / "c1" / "d10.png", kWidestPng);
    // Past the shown bound, whatever the file's size: the web view would hold it whole.
    write_file(root() / "c1" / "d11.png",
               test_support::png_bytes(10, 10, test_support::white_rows(10), {30000, 30000}));
    test_support::write_jpeg(root() / "c1" / "d12.jpeg", 4001, 8, test_support::white_rows(4001));
    write_file(root() / "c1" / "d3.pdf", "%PDF-1.4");
    write_file(root() / "c1" / "d3.preview.png", kStoredPng);
    write_file(root() / "c1" / "d4.tif", std::string("II*\0....", 8));
    write_file(root() / "c1" / "d5.png", "<html><script>alert(1)</script></html>");
    write_file(root() / "c2" / "d9.png", kStoredPng + " of another client");
    fs::create_symlink(root() / "c2" / "d9.png", root() / "c1" / "d6.png");
    fs::create_symlink("/dev/zero", root() / "c1" / "d7.png");
    ::mkfifo((root() / "c1" / "d8.png").c_str(), 0600);
    write_file(root() / "c1" / "big.png", kStoredPng + std::string(kLargestServedPicture, 'x'));
    write_file(dir_.path() / "outside.png", kStoredPng);
    // A client's folder that is a link to a folder elsewhere, which holds a picture.
    fs::create_directories(dir_.path() / "elsewhere");
    write_file(dir_.path() / "elsewhere" / "d13.png", kStoredPng);
    fs::create_directory_symlink(dir_.path() / "elsewhere", root() / "c3");
  }
  fs::path root() const { return dir_.path() / "documents"; }
  AssetResponse get(std::string_view path) {
    return serve_document_file(root(), path, kPageOrigin);
  }

  TempDir dir_{"vellumark-docfiles"};
  std::string stored_jpeg;
};

TEST_F(DocumentFiles, ServesAClientsStoredPicturesAsTheyAre) {
  const struct {
    const char* path;
    const char* type;
    std::string body;
  } cases[] = {
      {"/document-files/c1/d1.png", "image/png", kStoredPng},
      {"/document-files/c1/d2.JPG", "image/jpeg", stored_jpeg},
      {"/document-files/c1/d10.png", "image/png", kWidestPng},
      {"/document-files/c1/d3.preview.png", "image/png", kStoredPng},
      {"/document-files/c2/d9.png", "image/png", kStoredPng + " of another client"},
      // A client's folder kept elsewhere behind a link is the broker's arrangement.
      {"/document-files/c3/d13.png", "image/png", kStoredPng},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AssetResponse answer = get(c.path);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.content_type, c.type);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.allow_origin, kPageOrigin);
    EXPECT_EQ(answer.content_security_policy, std::nullopt);
    EXPECT_EQ(answer.headers,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}));
  }
}

// Everything else is refused with its cause, which the page tells the broker, and nothing there
// holds the window.
TEST_F(DocumentFiles, RefusesEverythingElseSayingWhy) {
  write_file(root() / "c1" / "d14.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
  const struct {
    const char* path;
    int status;
    std::string_view body;
  } cases[] = {
      {"/document-files/c1/d5.png", 415, kPictureNotPngOrJpeg},  // named a picture, holds a page
      {"/document-files/c1/d14.png", 422, kPictureDamaged},      // a PNG cut short in its header
      {"/document-files/c1/big.png", 413, kPictureTooLarge},     // past the size cap
      {"/document-files/c1/d11.png", 413, kPictureTooLarge},     // past the shown bound
      {"/document-files/c1/d12.jpeg", 413, kPictureTooLarge},
      {"/document-files/c1/none.png", 404, kPictureNotFound},  // missing
      {"/document-files/c9/d1.png", 404, kPictureNotFound},    // no folder of that client
      {"/document-files/c1/d6.png", 404, kPictureNotFound},    // a link to another client's file
      {"/document-files/c1/d7.png", 404, kPictureNotFound},    // a link to a device
      {"/document-files/c1/d8.png", 404, kPictureNotFound},    // a FIFO
      {"/document-files/c1/d3.pdf", 404, kPictureNotFound},    // a PDF is shown by its picture only
      {"/document-files/c1/d4.tif", 404, kPictureNotFound},    // the web view draws no TIFF
      {"/document-files/c1/../outside.png", 404, kPictureNotFound},  // out of the folder
      {"/document-files/c1/..%2Foutside.png", 404, kPictureNotFound},
      {"/document-files/../outside.png", 404, kPictureNotFound},
      {"/document-files/c1/sub/d1.png", 404, kPictureNotFound},
      {"/document-files/c1/.png", 404, kPictureNotFound},
      {"/document-files/c1/d1.png.part", 404, kPictureNotFound},
      {"/document-files/c 1/d1.png", 404, kPictureNotFound},
      {"/document-files/c1", 404, kPictureNotFound},
      {"/document-files/", 404, kPictureNotFound},
      {"/index.html", 404, kPictureNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AssetResponse answer = get(c.path);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.allow_origin, kPageOrigin);
  }
}

// The store moved to another disk behind a link is served as it was; a link that leads nowhere
// (that disk not connected), at the store or at a client's folder, is told as such, in the
// broker's words.
TEST_F(DocumentFiles, ServesThroughAStoreMovedBehindALinkAndSaysWhenItLeadsNowhere) {
  fs::rename(root(), dir_.path() / "moved");
  fs::create_directory_symlink(dir_.path() / "moved", root());
  EXPECT_EQ(get("/document-files/c1/d1.png").body, kStoredPng);
  EXPECT_EQ(get("/document-files/c3/d13.png").body, kStoredPng);

  const std::string unavailable =
      std::string(kPictureFolderUnavailable) + ": " + os_cause_text(ENOENT);
  fs::remove_all(dir_.path() / "elsewhere");
  AssetResponse client = get("/document-files/c3/d13.png");
  EXPECT_EQ(client.status, 503);
  EXPECT_EQ(client.body, unavailable);
  fs::rename(dir_.path() / "moved", dir_.path() / "unplugged");
  AssetResponse store = get("/document-files/c1/d1.png");
  EXPECT_EQ(store.status, 503);
  EXPECT_EQ(store.body, unavailable);
}

// Documents imported through the dispatcher into a documents folder that is a link to another
// disk, and into a client's folder that is a link of its own, are shown from behind the links.
TEST(DocumentFilesOfImports, AreServedFromBehindLinks) {
  test_support::TestApp t;
  test_support::CommandRunner runner{t.app};
  const fs::path disk = t.temp.path() / "other-disk";
  fs::create_directories(disk / "documents");
  fs::create_directories(disk / "Иванов");
  fs::create_directories(t.data());
  fs::create_directory_symlink(disk / "documents", t.data() / "documents");
  fs::create_directory_symlink(disk / "Иванов", disk / "documents" / "c2");
  const fs::path scan = t.temp.path() / "скан.png";
  write_file(scan, kStoredPng);
  for (const char* client : {"c1", "c2"}) {
    SCOPED_TRACE(client);
    ASSERT_TRUE(runner.call("create_client", {{"input", {{"id", client}}}}));
    auto reply = runner.call(
        "import_and_ocr", {{"input",
                            {{"client_id", client},
                             {"source_token", issue_token(TokenKind::import_file, scan, t.clock)},
                             {"document_id", nullptr}}}});
    ASSERT_TRUE(reply.has_value()) << reply.error();
    const std::string picture = (*reply)["preview_file"];
    AssetResponse answer = serve_document_file(
        t.data() / "documents", fmt::format("/document-files/{}/{}", client, picture), kPageOrigin);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, kStoredPng);
  }
  EXPECT_EQ(test_support::names_in(disk / "Иванов").size(), 1u);
}

TEST(DocumentFilePaths, AreKnownByTheirPrefixAfterDecoding) {
  EXPECT_TRUE(is_document_file_path(request_path("vellumark://app/document-files/c1/d1.png")));
  EXPECT_TRUE(is_document_file_path(request_path("vellumark://app/document-files/c1/d1.png?x")));
  EXPECT_FALSE(is_document_file_path(request_path("vellumark://app/index.html")));
  EXPECT_FALSE(is_document_file_path(request_path("vellumark://app/assets/document-files/x")));
}

}  // namespace
}  // namespace vellumark
