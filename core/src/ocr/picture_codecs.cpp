/*
 * Opens a stdio stream over a file given by path, over a file already held open, or over bytes in
 * memory, and drives libpng, libjpeg and libtiff over such a stream. The reading and writing
 * methods of the PNG and JPEG owners set a jump point with setjmp before calling into their
 * library. A library failure jumps back through png_failed or on_error into that same method,
 * which then returns false or 0. The TIFF side gives libtiff stdio procedures over the caller's
 * stream and silences its messages. A reader's read_header must succeed before its other calls,
 * and JpegReader::start must succeed before read_row.
 */
#include "ocr/picture_codecs.h"

#include <fcntl.h>
#include <jerror.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/regular_file.h"

namespace vellumark {

namespace {

// The largest side libpng is let read: PNG's own maximum. The bounds are judged by the callers.
constexpr png_uint_32 kLargestPngSide = 0x7fffffff;

// Installed as libpng's error handler: png_longjmp returns to the setjmp of whichever method made
// the failing call, and the message is dropped.
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

// Returning nonzero keeps libtiff from also calling its global handlers, so nothing is printed.
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handle is the FILE* that open_tiff passed to TIFFClientOpenExt.
std::FILE* stream_of(thandle_t handle) { return static_cast<std::FILE*>(handle); }

// A short count at the end of the stream tells libtiff the data ran out.
tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(
      std::fread(buffer, 1, static_cast<std::size_t>(size), stream_of(handle)));
}
// Writing is always refused; open_tiff opens the picture for reading only.
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }
// libtiff expects the new offset back, or -1 cast to toff_t on failure.
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  if (::fseeko(stream_of(handle), static_cast<off_t>(offset), whence) != 0) {
    return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(::ftello(stream_of(handle)));
}
int tiff_close(thandle_t) { return 0; }  // the caller owns the stream
// Measures the stream by seeking to its end and back to where it stood; gives 0 when a position
// cannot be learned.
toff_t tiff_stream_size(thandle_t handle) {
  std::FILE* file = stream_of(handle);
  const off_t here = ::ftello(file);
  if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return 0;
  const off_t end = ::ftello(file);
  ::fseeko(file, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}
// Returning 0 offers no mapping, so libtiff reads through tiff_read.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// A stream over the file `opened` gives, opened by the step `step`, or the operating system's
// text.
Result<PictureStream> stream_over(tl::expected<OpenedFile, int> opened, const std::string& step) {
  if (!opened) return fail(os_failure(opened.error(), step));
  // The FILE gets a close-on-exec descriptor of its own, which fclose later closes, apart from the
  // one `opened` holds.
  const int own = ::fcntl(opened->descriptor.get(), F_DUPFD_CLOEXEC, 0);
  if (own < 0) return fail(os_failure(errno, step));
  std::FILE* file = ::fdopen(own, "rb");
  if (file == nullptr) {
    // errno is saved before close can overwrite it.
    const int error = errno;
    ::close(own);
    return fail(os_failure(error, step));
  }
  return PictureStream(file);
}

}  // namespace

Result<PictureStream> open_picture_stream(const std::filesystem::path& path) {
  return stream_over(open_regular_file(path), "open " + private_name(path));
}

Result<PictureStream> open_held_picture_stream(int fd) {
  return stream_over(reopen_regular_file(fd), "open " + descriptor_path(fd).string());
}

Result<PictureStream> open_memory_stream(std::string_view bytes) {
  // fmemopen refuses an empty buffer; an empty picture is read from /dev/null instead.
  std::FILE* file = bytes.empty() ? std::fopen("/dev/null", "rbe")
                                  : ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) return fail(os_failure(errno, "open a picture held in memory"));
  return PictureStream(file);
}

// When png_create_read_struct fails, png_ stays null and read_header returns false.
PngReader::PngReader(std::FILE* file) {
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_quiet);
  if (png_ == nullptr) return;
  info_ = png_create_info_struct(png_);
  png_init_io(png_, file);
  // Lifts libpng's own default limit on a side; the callers judge the size instead.
  png_set_user_limits(png_, kLargestPngSide, kLargestPngSide);
  png_set_chunk_malloc_max(png_, kPictureLibraryMemory);
  // Every chunk's own checksum is still checked; this one would only check the inflated data
  // again, at a third of the time it takes to read a large picture.
  png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
}

PngReader::~PngReader() {
  if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
}

bool PngReader::read_header() {
  if (png_ == nullptr || info_ == nullptr) return false;
  // setjmp returns nonzero when png_failed jumps back; the read is then abandoned.
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_info(png_, info_);
  return true;
}

// Requires a read_header that returned true: png_ is not checked here.
int PngReader::ask_for_8_bit_rows() {
  if (setjmp(png_jmpbuf(png_))) return 0;
  png_set_expand(png_);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
  png_set_strip_16(png_);
  // After this the channel count reflects the transformations; a palette PNG with transparency,
  // for example, gives 4.
  png_read_update_info(png_, info_);
  return png_get_channels(png_, info_);
}

bool PngReader::read_row(std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_row(png_, row, nullptr);
  return true;
}

std::uint32_t PngReader::width() const { return png_get_image_width(png_, info_); }
std::uint32_t PngReader::height() const { return png_get_image_height(png_, info_); }
bool PngReader::interlaced() const {
  return png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
}

// file_ is kept so that finish can flush it.
PngWriter::PngWriter(std::FILE* file) : file_(file) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_quiet);
  if (png_ == nullptr) return;
  info_ = png_create_info_struct(png_);
  png_init_io(png_, file);
}

PngWriter::~PngWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
}

bool PngWriter::start(std::uint32_t width, std::uint32_t height, int channels, int level) {
  if (png_ == nullptr || info_ == nullptr) return false;
  if (setjmp(png_jmpbuf(png_))) return false;
  // Any `channels` other than 1 is written as RGB, so its rows must hold 3 bytes a pixel.
  png_set_IHDR(png_, info_, width, height, 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png_, level);
  png_write_info(png_, info_);
  return true;
}

bool PngWriter::write_row(const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_row(png_, row);
  return true;
}

bool PngWriter::finish() {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_end(png_, nullptr);
  // png_write_end writes the closing chunk. A write error in the buffered stream shows only after
  // the flush, hence both checks.
  return std::fflush(file_) == 0 && std::ferror(file_) == 0;
}

// The error manager is set before jpeg_create_decompress so that its failure also lands in the
// setjmp. created_ then stays false, and the destructor skips destroying.
JpegReader::JpegReader(std::FILE* file) {
  decoder_.err = jpeg_std_error(&failure_.manager);
  failure_.manager.error_exit = on_error;
  failure_.manager.emit_message = on_message;
  if (setjmp(failure_.jump)) return;
  jpeg_create_decompress(&decoder_);
  created_ = true;
  // With no backing store, a need beyond this limit fails with JERR_NO_BACKING_STORE or
  // JERR_OUT_OF_MEMORY, the codes start looks for.
  decoder_.mem->max_memory_to_use = kPictureLibraryMemory;
  jpeg_stdio_src(&decoder_, file);
}

JpegReader::~JpegReader() {
  if (created_) jpeg_destroy_decompress(&decoder_);
}

void JpegReader::on_error(j_common_ptr decoder) {
  // decoder->err points at failure_.manager, the first member of Failure, so the cast reaches the
  // jump buffer beside it.
  Failure* failure = reinterpret_cast<Failure*>(decoder->err);
  longjmp(failure->jump, 1);
}

void JpegReader::on_message(j_common_ptr decoder, int level) {
  // Warnings are otherwise passed over (a few stray bytes between markers are common in the
  // files of real scanners), but a premature end is a cut file whose rest would read as grey.
  if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF) on_error(decoder);
}

bool JpegReader::read_header() {
  if (!created_) return false;
  if (setjmp(failure_.jump)) return false;
  // TRUE makes a stream of tables alone a failure instead of a separate return code.
  return jpeg_read_header(&decoder_, TRUE) == JPEG_HEADER_OK;
}

int JpegReader::start(int denominator) {
  if (setjmp(failure_.jump)) {
    // The code of the error that made on_error jump.
    const int code = failure_.manager.msg_code;
    out_of_memory_ = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
    return 0;
  }
  decoder_.scale_num = 1;
  decoder_.scale_denom = static_cast<unsigned int>(denominator);
  // Grey stays grey; CMYK and YCCK come out as CMYK for the caller to convert; any other colour
  // space comes out as RGB.
  switch (decoder_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      decoder_.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      decoder_.out_color_space = JCS_CMYK;
      break;
    default:
      decoder_.out_color_space = JCS_RGB;
  }
  // Sets output_width, output_height and output_components, rounded up for the scaling: a width of
  // 1001 at 1/4 gives 251.
  jpeg_start_decompress(&decoder_);
  return decoder_.output_components;
}

bool JpegReader::read_row(std::uint8_t* row) {
  if (setjmp(failure_.jump)) return false;
  JSAMPROW rows[1] = {row};
  // A call that delivers no row counts as a failure.
  return jpeg_read_scanlines(&decoder_, rows, 1) == 1;
}

TiffFile open_tiff(std::FILE* file) {
  // Handlers and the allocation limit go with this one open instead of libtiff's global settings.
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kPictureLibraryMemory));
  // "m": no memory mapping; the stream is read through the procedures above.
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", file, tiff_read, tiff_write, tiff_seek,
                                 tiff_close, tiff_stream_size, tiff_map, tiff_unmap, options);
  // Freed whether or not the open succeeded.
  TIFFOpenOptionsFree(options);
  // Null when TIFFClientOpenExt fails.
  return TiffFile(tiff);
}

}  // namespace vellumark
