#include "ocr/picture_scaling.h"

#include <gtest/gtest.h>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "ocr/ocr_runners.h"
#include "ocr/picture_codecs.h"
#include "ocr/picture_fixtures.h"
#include "ocr/picture_rows.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using namespace test_support;

namespace fs = std::filesystem;

TEST(ReductionFactor, IsTheSmallestThatBringsThePageWithinTheBound) {
  const PictureBound preview{1400, 1400 * 1400};
  const struct {
    PageSize page;
    PictureBound bound;
    std::uint32_t factor;
  } cases[] = {
      {{4960, 7016}, kRecognitionBound, 1},
      {{30000, 30000}, kRecognitionBound, 5},  // 6000 x 6000: the pixels exactly
      {{6001, 6000}, kRecognitionBound, 2},
      {{10001, 10}, kRecognitionBound, 2},
      {{1, 100000}, kRecognitionBound, 10},
      {{4001, 3000}, preview, 3},
      {{100000, 1}, preview, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page.width << "x" << c.page.height);
    EXPECT_EQ(reduction_factor(c.page, c.bound), c.factor);
  }
}

class PictureScaling : public ::testing::Test {
 protected:
  PictureScaling() { env.scratch_root = dir.path(); }

  // Scales `source` into a fresh file and gives its size, or the failure.
  Result<PageSize> scaled(const fs::path& source, const PictureBound& bound = kRecognitionBound,
                          PictureColours colours = PictureColours::grey) {
    const fs::path target = dir.path() / "scaled.png";
    fs::remove(target);
    auto stream = open_picture_stream(source);
    if (!stream) return fail(stream.error());
    auto size = scale_picture_file(stream->get(), target, bound, colours, env);
    EXPECT_EQ(fs::exists(target), size.has_value());
    return size;
  }
  // The grey value (or first sample) of the written picture at (x, y), read back as a picture.
  int sample_at(std::uint32_t x, std::uint32_t y, int* channels = nullptr) {
    auto stream = open_picture_stream(dir.path() / "scaled.png");
    auto size = read_picture_size(stream->get());
    std::fseek(stream->get(), 0, SEEK_SET);
    auto rows = open_picture_rows(stream->get(), *size, 1);
    EXPECT_TRUE(rows.has_value());
    if (channels != nullptr) *channels = (*rows)->channels();
    std::vector<std::uint8_t> row(static_cast<std::size_t>((*rows)->width()) * 4);
    for (std::uint32_t i = 0; i <= y; ++i) EXPECT_TRUE((*rows)->read_row(row.data()));
    return row[static_cast<std::size_t>(x) * (*rows)->channels()];
  }

  TempDir dir{"vellumark-scaling"};
  OcrEnvironment env;
};

// The left half black, the right half white.
GreyRows halves(std::uint32_t width) {
  return [width](std::uint32_t, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < width; ++x) row[x] = x < width / 2 ? 0 : 255;
  };
}

// Every kind of picture that can be read row by row comes out at the size the factor gives, its
// picture intact: a page past the longest side (12,000 pixels) halves.
TEST_F(PictureScaling, EveryKindComesOutWithinTheBoundAndStillShowsThePicture) {
  constexpr std::uint32_t kWidth = 12000;
  constexpr std::uint32_t kHeight = 1000;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"scan.png", [](const fs::path& p) { write_png(p, kWidth, kHeight, halves(kWidth)); }},
      {"photo.jpg", [](const fs::path& p) { write_jpeg(p, kWidth, kHeight, halves(kWidth)); }},
      {"progressive.jpg",
       [](const fs::path& p) { write_jpeg(p, kWidth, kHeight, halves(kWidth), true); }},
      {"grey.tif",
       [](const fs::path& p) {
         write_tiff(p, {{kWidth, kHeight, halves(kWidth)}});
       }},
      {"bilevel.tif",
       [](const fs::path& p) {
         write_tiff(p, {{kWidth, kHeight, halves(kWidth), true}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir.path() / c.name;
    c.write(source);
    auto size = scaled(source);
    ASSERT_TRUE(size.has_value()) << size.error();
    EXPECT_EQ(*size, (PageSize{6000, 500}));
    EXPECT_NEAR(sample_at(1000, 250), 0, 8);
    EXPECT_NEAR(sample_at(5000, 250), 255, 8);
    // For the eyes: in colour, within the preview's bound.
    auto shown = scaled(source, {1400, 1400 * 1400}, PictureColours::rgb);
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ(*shown, (PageSize{1334, 112}));
    int channels = 0;
    EXPECT_NEAR(sample_at(1300, 50, &channels), 255, 8);
    EXPECT_EQ(channels, 3);
  }
}

TEST_F(PictureScaling, WhatCannotBeReadRowByRowOrWithinTheLimitsIsRefusedWithTheCure) {
  auto too_large = [](std::uint32_t width, std::uint32_t height) {
    return picture_too_large_text({width, height});
  };
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::string error;
  } cases[] = {
      {"interlaced.png",
       [](const fs::path& p) {
         write_png(p, 12000, 10, white_rows(12000), {0, 0, true});
       },
       too_large(12000, 10)},
      // Its coefficients alone would take 80 MB while it is read.
      {"progressive.jpg",
       [](const fs::path& p) { write_jpeg(p, 10001, 4000, white_rows(10001), true); },
       too_large(10001, 4000)},
      {"tiles.tif",
       [](const fs::path& p) {
         write_tiff(p, {{12000, 300, white_rows(12000), false, true}});
       },
       too_large(12000, 300)},
      {"pages.tif",
       [](const fs::path& p) {
         write_tiff(p, {{100, 100, white_rows(100)}, {12000, 100, white_rows(12000)}});
       },
       too_large(12000, 100)},
      // The header alone says it: no row of it is read.
      {"vast.png",
       [](const fs::path& p) {
         write_png(p, 10, 10, white_rows(10), {100001, 10});
       },
       too_large(100001, 10)},
      {"cut.png",
       [](const fs::path& p) {
         write_png(p, 12000, 1000, white_rows(12000), {12000, 3000});
       },
       std::string(kDamagedPicture)},
      // Its decoder would only warn at the early end and fill the missing rows with grey.
      {"cut.jpg",
       [](const fs::path& p) {
         write_jpeg(p, 12000, 1000, white_rows(12000));
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       std::string(kDamagedPicture)},
      {"not a picture.png", [](const fs::path& p) { write_file(p, "GIF89a"); },
       std::string(kNotAPicture)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir.path() / c.name;
    c.write(source);
    auto size = scaled(source);
    ASSERT_FALSE(size.has_value());
    EXPECT_EQ(size.error().text, c.error);
  }
}

// A header that claims fewer rows than the data holds is taken at its word, as every decoder
// takes it: the rest is never read, and the picture stays within the bound.
TEST_F(PictureScaling, RowsPastTheHeaderAreNeverRead) {
  const fs::path source = dir.path() / "more.png";
  write_png(source, 12000, 3000, halves(12000), {12000, 1000});
  auto size = scaled(source);
  ASSERT_TRUE(size.has_value()) << size.error();
  EXPECT_EQ(*size, (PageSize{6000, 500}));
}

TEST_F(PictureScaling, ThePassedDeadlineStopsIt) {
  const fs::path source = dir.path() / "scan.png";
  write_png(source, 12000, 100, white_rows(12000));
  env.deadline_length = std::chrono::seconds(3);
  env.deadline = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  auto size = scaled(source);
  ASSERT_FALSE(size.has_value());
  EXPECT_EQ(size.error().text, deadline_text(env));
}

}  // namespace
}  // namespace vellumark
