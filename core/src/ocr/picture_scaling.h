#pragma once
// Making a picture smaller than a bound without ever holding it: it is read row by row
// (picture_rows.h), every square of f x f pixels becomes the average of its pixels, and each
// finished row is written out at once as a PNG. The memory is that of a few rows of the original,
// whatever its size; the time grows with its number of pixels, so the largest picture that is
// scaled at all has a limit, and the recognition's deadline is watched while it runs.
//
// THREAD SAFETY: no state; callable from any thread.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "base/result.h"
#include "ocr/ocr_environment.h"
#include "ocr/picture_size.h"

namespace vellumark {

// The colours of a scaled picture: grey for recognition (Tesseract reads grey; a quarter of the
// memory of RGB, four bytes a pixel in its hands), RGB for the broker's eyes.
enum class PictureColours { grey, rgb };

// The largest picture that is scaled: no side longer, and no more pixels in all. Past it a
// picture is refused (picture_too_large_text). A PNG of 30,000 x 30,000 pixels (0.9 billion) is
// read and scaled in one to two seconds; an import reads it twice (for recognition and to show it).
inline constexpr std::uint32_t kLargestScaledSide = 100'000;
inline constexpr std::uint64_t kLargestScaledPixels = 2'000'000'000;

// The smallest whole factor f such that a page of ceil(width / f) x ceil(height / f) pixels is
// within `bound`: 1 for a page within it.
std::uint32_t reduction_factor(const PageSize& page, const PictureBound& bound);

// Reads the picture in `source` (a PNG, JPEG or one-page TIFF, read from its start) and writes it
// into `out` as a PNG, and gives its size: reduced by reduction_factor() of its size and `bound`,
// in `colours` (a transparent part shows as white), compressed at zlib `level`. Fails with
// read_picture_size()'s texts, picture_too_large_text() for a TIFF of several pages, a page past
// kLargestScaledSide or kLargestScaledPixels or one that cannot be read row by row,
// kDamagedPicture for a picture cut short or damaged in its data, "не удалось записать
// уменьшенное изображение" when `out` fails, and deadline_text() once the environment's deadline
// has passed. On failure `out` holds an unfinished picture, which the caller drops.
Result<PageSize> write_scaled_picture(std::FILE* source, std::FILE* out, const PictureBound& bound,
                                      PictureColours colours, int level, const OcrEnvironment& env);

// write_scaled_picture() from the picture stream `source` (read from its start) into a new file
// `target` (made afresh with mode 0600, never through a link; removed again on failure),
// compressed for speed.
Result<PageSize> scale_picture_file(std::FILE* source, const std::filesystem::path& target,
                                    const PictureBound& bound, PictureColours colours,
                                    const OcrEnvironment& env);

}  // namespace vellumark
