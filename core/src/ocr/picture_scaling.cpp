#include "ocr/picture_scaling.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "ocr/ocr_runners.h"
#include "ocr/picture_codecs.h"
#include "ocr/picture_rows.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWriteFailed = "не удалось записать уменьшенное изображение";
// How many rows are read between two looks at the clock.
constexpr std::uint32_t kRowsBetweenClockChecks = 64;

std::uint32_t divided_up(std::uint32_t value, std::uint32_t by) { return (value + by - 1) / by; }

PageSize reduced(const PageSize& page, std::uint32_t factor) {
  return {divided_up(page.width, factor), divided_up(page.height, factor)};
}

// A row of pixels with alpha (`channels` 2: grey and alpha, 4: RGB and alpha) over white, as
// `channels - 1` samples a pixel.
void over_white(const std::uint8_t* in, std::uint32_t width, int channels, std::uint8_t* out) {
  const int colours = channels - 1;
  for (std::uint32_t x = 0; x < width; ++x, in += channels, out += colours) {
    const unsigned alpha = in[colours];
    for (int c = 0; c < colours; ++c)
      out[c] = static_cast<std::uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
}

// The sums of the squares of one output row, filled source row by source row in the source's
// colours (1 grey, 3 RGB), and given out as the averages in the output's. A source row is added
// column by column (one addition a sample, which the compiler does many at a time); the columns
// are summed into squares once per output row.
class RowSums {
 public:
  RowSums(std::uint32_t source_width, std::uint32_t factor, int colours)
      : source_width_(source_width),
        factor_(factor),
        colours_(colours),
        width_(divided_up(source_width, factor)),
        columns_(static_cast<std::size_t>(source_width) * colours, 0) {}

  // Adds one source row of `colours` samples a pixel, eight samples at a time.
  void add(const std::uint8_t* row) {
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    using Sums = std::uint32_t __attribute__((vector_size(32)));
    std::uint32_t* columns = columns_.data();
    const std::size_t count = columns_.size();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
      Bytes bytes;
      Sums sums;
      std::memcpy(&bytes, row + i, sizeof bytes);
      std::memcpy(&sums, columns + i, sizeof sums);
      sums += __builtin_convertvector(bytes, Sums);
      std::memcpy(columns + i, &sums, sizeof sums);
    }
    for (; i < count; ++i) columns[i] += row[i];
    ++rows_;
  }

  // The averages of the squares as `out_colours` samples a pixel (grey from RGB by the usual
  // weights, RGB from grey by repeating it) into `out`; the sums start again.
  void take(std::uint8_t* out, int out_colours) {
    for (std::uint32_t out_x = 0; out_x < width_; ++out_x) {
      const std::uint32_t first = out_x * factor_;
      const std::uint32_t end = std::min(first + factor_, source_width_);
      const std::uint32_t count = (end - first) * rows_;
      unsigned average[3] = {};
      for (int c = 0; c < colours_; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t x = first; x < end; ++x) {
          sum += columns_[static_cast<std::size_t>(x) * colours_ + c];
        }
        average[c] = (sum + count / 2) / count;
      }
      std::uint8_t* pixel = out + static_cast<std::size_t>(out_x) * out_colours;
      if (colours_ == out_colours) {
        for (int c = 0; c < colours_; ++c) pixel[c] = static_cast<std::uint8_t>(average[c]);
      } else if (out_colours == 1) {
        pixel[0] = static_cast<std::uint8_t>(
            (77 * average[0] + 150 * average[1] + 29 * average[2] + 128) >> 8);
      } else {
        pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(average[0]);
      }
    }
    std::fill(columns_.begin(), columns_.end(), 0);
    rows_ = 0;
  }

 private:
  std::uint32_t source_width_;
  std::uint32_t factor_;
  int colours_;
  std::uint32_t width_;
  std::vector<std::uint32_t> columns_;  // a square of up to 4,000 x 4,000 samples of 255 fits
  std::uint32_t rows_ = 0;
};

}  // namespace

std::uint32_t reduction_factor(const PageSize& page, const PictureBound& bound) {
  const double pixels = static_cast<double>(page.width) * page.height;
  std::uint32_t factor =
      std::max({1u, divided_up(page.width, bound.side), divided_up(page.height, bound.side),
                static_cast<std::uint32_t>(std::sqrt(pixels / bound.pixels))});
  while (!fits(reduced(page, factor), bound)) ++factor;
  return factor;
}

Result<PageSize> write_scaled_picture(std::FILE* source, std::FILE* out, const PictureBound& bound,
                                      PictureColours colours, int level,
                                      const OcrEnvironment& env) {
  auto size = read_picture_size(source);
  if (!size) return fail(size.error());
  if (size->pages.size() != 1) {
    // Named by the page that is too large, not by a small one before it.
    auto large = std::find_if(size->pages.begin(), size->pages.end(),
                              [&](const PageSize& p) { return !fits(p, bound); });
    return fail(picture_too_large_text(large != size->pages.end() ? *large : size->pages.front()));
  }
  const PageSize page = size->pages.front();
  if (page.width > kLargestScaledSide || page.height > kLargestScaledSide ||
      static_cast<std::uint64_t>(page.width) * page.height > kLargestScaledPixels) {
    return fail(picture_too_large_text(page));
  }
  if (std::fseek(source, 0, SEEK_SET) != 0) return fail(std::string(kDamagedPicture));
  auto rows = open_picture_rows(source, *size, reduction_factor(page, bound));
  if (!rows) return fail(rows.error());
  PictureRows& picture = **rows;
  // What decoding already took off (a JPEG's DCT scaling) leaves a smaller factor to apply.
  const PageSize decoded{picture.width(), picture.height()};
  const std::uint32_t factor = reduction_factor(decoded, bound);
  const PageSize target = reduced(decoded, factor);
  const int in_channels = picture.channels();
  const bool alpha = in_channels == 2 || in_channels == 4;
  const int source_colours = alpha ? in_channels - 1 : in_channels;
  const int out_colours = colours == PictureColours::grey ? 1 : 3;

  PngWriter writer(out);
  if (!writer.start(target.width, target.height, out_colours, level)) {
    return fail(std::string(kWriteFailed));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(decoded.width) * in_channels);
  std::vector<std::uint8_t> opaque(alpha ? static_cast<std::size_t>(decoded.width) * source_colours
                                         : 0);
  std::vector<std::uint8_t> written(static_cast<std::size_t>(target.width) * out_colours);
  RowSums sums(decoded.width, factor, source_colours);
  for (std::uint32_t y = 0; y < decoded.height; ++y) {
    if (y % kRowsBetweenClockChecks == 0 && std::chrono::steady_clock::now() >= env.deadline) {
      return fail(deadline_text(env));
    }
    if (!picture.read_row(row.data())) return fail(std::string(kDamagedPicture));
    if (alpha) {
      over_white(row.data(), decoded.width, in_channels, opaque.data());
      sums.add(opaque.data());
    } else {
      sums.add(row.data());
    }
    if ((y + 1) % factor == 0 || y + 1 == decoded.height) {
      sums.take(written.data(), out_colours);
      if (!writer.write_row(written.data())) return fail(std::string(kWriteFailed));
    }
  }
  if (!writer.finish()) return fail(std::string(kWriteFailed));
  return target;
}

Result<PageSize> scale_picture_file(std::FILE* source, const fs::path& target,
                                    const PictureBound& bound, PictureColours colours,
                                    const OcrEnvironment& env) {
  if (std::fseek(source, 0, SEEK_SET) != 0) return fail(std::string(kDamagedPicture));
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_failure(errno, "create " + private_name(target)));
  PictureStream out(::fdopen(fd, "wb"));
  if (!out) {
    const int error = errno;
    ::close(fd);
    ::unlink(target.c_str());
    return fail(os_failure(error, "create " + private_name(target)));
  }
  auto scaled = write_scaled_picture(source, out.get(), bound, colours, 1, env);
  if (std::fclose(out.release()) != 0 && scaled) scaled = fail(std::string(kWriteFailed));
  if (!scaled) ::unlink(target.c_str());
  return scaled;
}

}  // namespace vellumark
