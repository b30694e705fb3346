#pragma once
// Pictures of any size for the tests and benchmarks of picture bounds, written row by row so that
// a picture of a billion pixels takes the memory of one row: grey PNG (zlib by hand, so a test can
// make its header say what it likes), JPEG (libjpeg, baseline or progressive) and TIFF (libtiff,
// several pages, strips or tiles). A page of text drawn at 200 dpi can be enlarged into them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ocr/scan_fixtures.h"

namespace vellumark::test_support {

// Fills row `y` (`width` grey bytes) of a picture.
using GreyRows = std::function<void(std::uint32_t y, std::uint8_t* row)>;

// Every row white.
GreyRows white_rows(std::uint32_t width);

// `lines` drawn as a 200-dpi A4 page (1654 x 2339 pixels), each pixel enlarged to a square of
// `factor` x `factor`, at the top left of a white picture `width` pixels wide.
GreyRows enlarged_page(const PageLines& lines, std::uint32_t factor, std::uint32_t width);

// The size of a 200-dpi A4 page, in pixels.
inline constexpr std::uint32_t kPageWidth = 1654;
inline constexpr std::uint32_t kPageHeight = 2339;

// How a PNG's header reads; by default what the rows are.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool interlaced = false;  // only the header says so: the rows are written as they come
};

// A grey 8-bit PNG `width` x `height` of `rows` (each row filtered "up", deflated at zlib's best
// level: a white field of 30,000 pixels a side takes under a megabyte), whose header says
// `header` (zero width or height: the real ones).
std::string png_bytes(std::uint32_t width, std::uint32_t height, const GreyRows& rows,
                      PngHeader header = {});
// The same, written to `path` as it is made. Throws on failure.
void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               const GreyRows& rows, PngHeader header = {});

// A grey JPEG `width` x `height` of `rows` at quality 90. Throws on failure.
void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                const GreyRows& rows, bool progressive = false);

// One page of a TIFF.
struct TiffPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GreyRows rows;
  bool bilevel = false;  // 1 bit a pixel, CCITT group 4 (a scanner's black and white), else 8 bits
  bool tiled = false;    // 256 x 256 tiles instead of strips of 16 rows
};

// A TIFF of `pages`. Throws on failure.
void write_tiff(const std::filesystem::path& path, const std::vector<TiffPage>& pages);

}  // namespace vellumark::test_support
