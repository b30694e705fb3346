#pragma once
// The picture libraries (libpng, libjpeg, libtiff) behind small owners that read from a FILE and
// never print or end the program: libpng and libjpeg report a failure by a long jump, which lands
// in the one function here that made the failing call (each keeps no C++ object alive across it)
// and becomes `false`; libtiff's messages are swallowed and its calls' results checked. Used by
// the header reader and the row reader of pictures, nothing else.
//
// THREAD SAFETY: one owner per thread; the libraries keep no global state that these change.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

// jpeglib.h needs <cstdio> before it (FILE, size_t).
#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <tiffio.h>

#include "base/result.h"

namespace vellumark {

// An open stream that closes itself.
struct StreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using PictureStream = std::unique_ptr<std::FILE, StreamCloser>;

// A stream over the program's own file at `path`, opened as such files are (no link followed, no
// FIFO or device), or the operating system's text.
Result<PictureStream> open_picture_stream(const std::filesystem::path& path);

// A stream over the file held open by `fd` (a stored document's copy), opened afresh from its
// start (files/regular_file.h: reopen_regular_file), or the operating system's text.
Result<PictureStream> open_held_picture_stream(int fd);

// A stream over `bytes`, which must outlive it, or the operating system's text.
Result<PictureStream> open_memory_stream(std::string_view bytes);

// The most memory a picture library may take for one picture's side data (a PNG's text and
// colour-profile chunks, a TIFF's tag arrays, a progressive JPEG's coefficients): a picture that
// needs more is refused instead.
inline constexpr std::size_t kPictureLibraryMemory = 64 * 1024 * 1024;

// A libpng reader of `file`.
class PngReader {
 public:
  explicit PngReader(std::FILE* file);
  ~PngReader();
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // Reads the signature and every chunk up to the picture data; false on any failure.
  bool read_header();
  // Asks for 8-bit rows of grey, grey and alpha, RGB or RGBA (palettes, low bit depths and
  // transparency expanded, 16 bits cut to 8) and gives the bytes per pixel; 0 on failure.
  int ask_for_8_bit_rows();
  // Reads the next row (width x bytes per pixel); false on any failure, a cut file's included.
  bool read_row(std::uint8_t* row);

  std::uint32_t width() const;
  std::uint32_t height() const;
  bool interlaced() const;

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// A libjpeg reader of `file`. A file that ends before its picture does is a failure: libjpeg's own
// decoder would only warn and fill the missing rows with grey.
class JpegReader {
 public:
  explicit JpegReader(std::FILE* file);
  ~JpegReader();
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the markers up to the first scan; false on any failure.
  bool read_header();
  // Starts decoding at 1/`denominator` of the size (1, 2, 4 or 8: the DCT scaling that costs
  // nothing extra) as 8-bit grey, RGB or CMYK, and gives the bytes per pixel; 0 on any failure
  // (`out_of_memory()` then tells whether the library's memory limit was the cause).
  int start(int denominator);
  // Reads the next row of the started picture; false on any failure.
  bool read_row(std::uint8_t* row);

  std::uint32_t width() const { return decoder_.image_width; }
  std::uint32_t height() const { return decoder_.image_height; }
  std::uint32_t output_width() const { return decoder_.output_width; }
  std::uint32_t output_height() const { return decoder_.output_height; }
  // True when the started picture is CMYK as Adobe writes it (every value inverted).
  bool inverted_cmyk() const { return decoder_.saw_Adobe_marker != 0; }
  bool out_of_memory() const { return out_of_memory_; }

 private:
  struct Failure {
    jpeg_error_mgr manager;
    jmp_buf jump;
  };
  static void on_error(j_common_ptr decoder);
  static void on_message(j_common_ptr decoder, int level);

  jpeg_decompress_struct decoder_{};
  Failure failure_{};
  bool created_ = false;
  bool out_of_memory_ = false;
};

// A libpng writer of 8-bit rows into `file`.
class PngWriter {
 public:
  explicit PngWriter(std::FILE* file);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Writes the header of a picture `width` x `height` with `channels` 8-bit samples a pixel (1
  // grey, 3 RGB), compressed at zlib `level` (1 fastest, 9 smallest); false on any failure.
  bool start(std::uint32_t width, std::uint32_t height, int channels, int level);
  // Writes the next row; false on any failure.
  bool write_row(const std::uint8_t* row);
  // Writes the end of the picture and flushes the stream; false on any failure.
  bool finish();

 private:
  std::FILE* file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Opens a TIFF read from `file` (which must stay open while it is used), its messages swallowed
// and its allocations held to kPictureLibraryMemory; nullptr when its header or first page cannot
// be read.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;
TiffFile open_tiff(std::FILE* file);

}  // namespace vellumark
