#pragma once
// The pixel size of a picture (PNG, JPEG or TIFF, the kinds that reach Tesseract), read from its
// header without decoding it, and the bounds that decide how a picture is recognised and shown.
// The header is read by the same libraries (libpng, libjpeg, libtiff) through which Tesseract
// decodes the picture, by the same steps, so the size judged here is the size Tesseract would
// allocate for: a header that a simpler reader could take for another (a thumbnail's size inside
// the JPEG's Exif data, a small first page before a huge one) cannot slip past.
//
// THREAD SAFETY: no state; callable from any thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

enum class PictureFormat { png, jpeg, tiff };

// The size of one page, in pixels.
struct PageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PageSize&, const PageSize&) = default;
};

// What a picture's header says: its kind and the size of every page (a TIFF may hold several;
// PNG and JPEG one).
struct PictureSize {
  PictureFormat format = PictureFormat::png;
  std::vector<PageSize> pages;
};

// The largest page that is taken as it is: no side longer than `side` pixels and no more than
// `pixels` in all.
struct PictureBound {
  std::uint32_t side = 0;
  std::uint64_t pixels = 0;
};

// Pictures Tesseract reads as they are: an A4 page scanned at 600 dpi (4960 x 7016) and a letter
// or legal page at 600 dpi's width fit; a larger picture is scaled down first
// (picture_scaling.h). At this size Tesseract takes about 0.5 GB and a few seconds a page.
inline constexpr PictureBound kRecognitionBound{10'000, 36'000'000};

// Pictures the document dialog shows as they are: an A4 page at 300 dpi (2480 x 3508) and a
// phone's photograph of 12 megapixels fit; a larger one is shown through a smaller copy made at
// import (page_preview.h), since the web view would hold it whole, four bytes a pixel.
inline constexpr PictureBound kShownBound{4000, 16'000'000};

// The most pages of a TIFF that are looked at: a file with more is refused (Tesseract would
// read every one of them, each up to the bound).
inline constexpr std::size_t kMostPicturePages = 256;

// The failure of a file that is no PNG, JPEG or TIFF picture.
inline constexpr std::string_view kNotAPicture = "файл не является изображением PNG, JPEG или TIFF";

// The failure of a picture whose header cannot be read: cut short, damaged, or written in a form
// the libraries do not read (a JPEG whose height comes after its data, ...).
inline constexpr std::string_view kDamagedPicture =
    "изображение не читается: файл повреждён или обрезан — сохраните скан заново и импортируйте "
    "его ещё раз";

// The failure of a page larger than the program reads as it is that it cannot make smaller
// either (past the largest it scales, or kept in a form that cannot be read row by row): the
// page's size and what the broker can do.
std::string picture_too_large_text(const PageSize& page);

// The kind of picture whose file begins with `head` (its first 8 bytes suffice); nullopt for
// anything else.
std::optional<PictureFormat> picture_format(std::string_view head);

// True when `head` (a file's first bytes) begins like a PNG, JPEG or TIFF picture.
bool looks_like_picture(std::string_view head);

// True when `page` is within `bound`.
bool fits(const PageSize& page, const PictureBound& bound);

// True when every page of `picture` is within `bound`.
bool fits(const PictureSize& picture, const PictureBound& bound);

// Reads the header of the picture in `file` (read from where it stands; moved on). Fails with
// kNotAPicture for anything but PNG, JPEG or TIFF, kDamagedPicture when the header cannot be
// read, and "в файле TIFF больше {kMostPicturePages} страниц ..." past the page limit. A TIFF's
// pages are read until the first that cannot be read, as Tesseract counts them; its first page
// must be readable.
Result<PictureSize> read_picture_size(std::FILE* file);

// The same for a picture held in memory.
Result<PictureSize> read_picture_size(std::string_view bytes);

// The same for the picture at `path` (opened as the program's own file: no link, no FIFO), or
// the operating system's text when it cannot be opened.
Result<PictureSize> read_picture_size(const std::filesystem::path& path);

// The same for the picture held open by `fd`, read afresh from its start
// (open_held_picture_stream).
Result<PictureSize> read_held_picture_size(int fd);

}  // namespace vellumark
