#include "ocr/picture_size.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "ocr/picture_fixtures.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::png_bytes;
using test_support::read_file;
using test_support::white_rows;

namespace fs = std::filesystem;

// The bytes of a picture a fixture writer put at `path`.
std::string written(const fs::path& path, const std::function<void(const fs::path&)>& write) {
  write(path);
  return read_file(path);
}

// `bytes` with `inserted` put in at `at`.
std::string with(std::string bytes, std::size_t at, std::string_view inserted) {
  bytes.insert(at, inserted);
  return bytes;
}

// A JPEG with its frame's height (in its first SOF0 marker) set to `height`.
std::string with_jpeg_height(std::string jpeg, std::uint16_t height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  return jpeg;
}

std::string describe(const Result<PictureSize>& size) {
  if (!size) return "error: " + size.error().text;
  std::string text = size->format == PictureFormat::png    ? "png"
                     : size->format == PictureFormat::jpeg ? "jpeg"
                                                           : "tiff";
  for (const PageSize& page : size->pages) {
    text += " " + std::to_string(page.width) + "x" + std::to_string(page.height);
  }
  return text;
}

TEST(PictureSize, TheHeaderGivesTheSizeTesseractWouldDecodeAndLiesDoNotHideIt) {
  TempDir dir("vellumark-picture-size");
  using namespace test_support;
  const std::string png = png_bytes(300, 200, white_rows(300));
  const std::string jpeg = written(
      dir.path() / "a.jpg", [](const fs::path& p) { write_jpeg(p, 320, 240, white_rows(320)); });
  const std::string progressive = written(dir.path() / "p.jpg", [](const fs::path& p) {
    write_jpeg(p, 320, 240, white_rows(320), true);
  });
  const std::string tiff = written(dir.path() / "a.tif", [](const fs::path& p) {
    write_tiff(p, {{300, 200, white_rows(300)}});
  });
  // A small first page before a huge one: Tesseract reads every page of a TIFF.
  const std::string two_pages = written(dir.path() / "two.tif", [](const fs::path& p) {
    write_tiff(p, {{100, 100, white_rows(100)}, {12000, 12000, white_rows(12000), true}});
  });
  const std::string many_pages = written(dir.path() / "many.tif", [](const fs::path& p) {
    write_tiff(p, std::vector<TiffPage>(kMostPicturePages + 1, {8, 8, white_rows(8)}));
  });
  // A frame marker inside Exif data (a thumbnail's, or planted) is no frame of the picture.
  const std::string planted_frame =
      std::string(
          "\xFF\xE1\x00\x15"
          "Exif\0\0",
          10) +
      std::string("\xFF\xC0\x00\x0B\x08\x75\x30\x75\x30\x01\x01\x11\x00", 13);
  std::string png_bad_crc = png;
  png_bad_crc[19] = 1;  // the width in IHDR changed, its checksum not

  const std::string damaged = "error: " + std::string(kDamagedPicture);
  const std::string not_picture = "error: " + std::string(kNotAPicture);
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"png", png, "png 300x200"},
      // The header is read, not the data: a picture claiming 30,000 pixels a side is judged so.
      {"png claiming more than it holds", png_bytes(10, 10, white_rows(10), {30000, 30000}),
       "png 30000x30000"},
      {"png cut inside its header", png.substr(0, 20), damaged},
      {"png signature alone", png.substr(0, 8), damaged},
      {"png header changed after its checksum", png_bad_crc, damaged},
      {"jpeg", jpeg, "jpeg 320x240"},
      {"progressive jpeg", progressive, "jpeg 320x240"},
      {"jpeg with a frame marker in its Exif data", with(jpeg, 2, planted_frame), "jpeg 320x240"},
      {"jpeg cut before its frame", jpeg.substr(0, 20), damaged},
      {"jpeg whose height comes after its data", with_jpeg_height(jpeg, 0), damaged},
      {"tiff", tiff, "tiff 300x200"},
      {"tiff with a huge second page", two_pages, "tiff 100x100 12000x12000"},
      {"tiff cut inside its first page's directory", tiff.substr(0, tiff.size() - 20), damaged},
      {"tiff header alone", tiff.substr(0, 8), damaged},
      {"tiff of too many pages", many_pages,
       "error: в файле TIFF больше 256 страниц — разделите его на несколько файлов и "
       "импортируйте их по одному"},
      {"gif", "GIF89a\x01\x00\x01\x00", not_picture},
      {"pdf", "%PDF-1.4\n", not_picture},
      {"empty", "", not_picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(describe(read_picture_size(std::string_view(c.bytes))), c.expected);
  }
  // From a file the same; a link in its place is not followed.
  test_support::write_file(dir.path() / "scan.png", png);
  EXPECT_EQ(describe(read_picture_size(dir.path() / "scan.png")), "png 300x200");
  fs::create_symlink(dir.path() / "scan.png", dir.path() / "link.png");
  EXPECT_TRUE(describe(read_picture_size(dir.path() / "link.png")).starts_with("error: "));
}

TEST(PictureSize, TheBoundsTakeA600DpiPageAsItIs) {
  const struct {
    PageSize page;
    bool recognised_as_is;
    bool shown_as_is;
  } cases[] = {
      {{2480, 3508}, true, true},    // A4 at 300 dpi
      {{4960, 7016}, true, false},   // A4 at 600 dpi
      {{6000, 6000}, true, false},   // just the pixels
      {{6001, 6000}, false, false},  // one column past them
      {{10000, 100}, true, false},   // the longest side
      {{10001, 100}, false, false},  // past it
      {{4000, 4000}, true, true},    // the largest shown as it is
      {{4001, 10}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page.width << "x" << c.page.height);
    EXPECT_EQ(fits(c.page, kRecognitionBound), c.recognised_as_is);
    EXPECT_EQ(fits(c.page, kShownBound), c.shown_as_is);
  }
  // A picture fits only when every page does.
  EXPECT_FALSE(
      fits(PictureSize{PictureFormat::tiff, {{100, 100}, {12000, 12000}}}, kRecognitionBound));
}

}  // namespace
}  // namespace vellumark
