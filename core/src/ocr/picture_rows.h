#pragma once
// One page of a picture decoded from top to bottom, one row at a time, so that a picture of any
// size is read in the memory of a few rows: libpng row by row, libjpeg by scanlines (with its DCT
// scaling, which decodes a reduced picture at no extra cost), libtiff by scanlines of its strips.
// What cannot be read that way is refused: an interlaced PNG, a JPEG whose coefficients must all
// be held (progressive) past kPictureLibraryMemory, a TIFF in tiles, in separate planes or in a
// colour model other than grey, RGB, palette or JPEG-compressed YCbCr.
//
// THREAD SAFETY: one reader per thread.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/result.h"
#include "ocr/picture_size.h"

namespace vellumark {

// A page read row by row as 8-bit samples: `channels` 1 (grey), 2 (grey, alpha), 3 (RGB) or 4
// (RGB, alpha).
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // The size of the rows that come, after any reduction while decoding.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  int channels() const { return channels_; }
  // Reads the next row into `row` (width() x channels() bytes). False when the picture is damaged
  // or cut short there; no row is read after that.
  virtual bool read_row(std::uint8_t* row) = 0;

 protected:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  int channels_ = 0;
};

// Opens the first page of the picture in `file`, whose header said `size`, for reading row by
// row. `reduction` is the whole factor by which the caller will reduce the page: a JPEG is
// decoded at 1/2, 1/4 or 1/8 of its size when that divides `reduction` (the rows' size tells what
// came), so that the rest of the factor gives the size it gives any other picture. Fails with
// kDamagedPicture, or with picture_too_large_text() of the page when it cannot be read row by
// row.
Result<std::unique_ptr<PictureRows>> open_picture_rows(std::FILE* file, const PictureSize& size,
                                                       std::uint32_t reduction);

}  // namespace vellumark
