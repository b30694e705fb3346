/*
 * Works out a picture's kind from its first bytes, steps the stream back and hands it to a reader
 * for that kind, which parses only the header through the codec wrappers: one page for PNG and
 * JPEG, every readable directory for a TIFF. The path, memory and descriptor forms each open a
 * stream and fall into the FILE* form, so they share one detection and one set of failures. fits()
 * compares the resulting sizes with a bound, which the scaling code uses to decide whether and how
 * far a page must shrink.
 */
#include "ocr/picture_size.h"

#include <fmt/format.h>

#include <optional>

#include "ocr/picture_codecs.h"

namespace vellumark {

namespace {

Result<PictureSize> png_size(std::FILE* file) {
  PngReader reader(file);
  // Any header failure counts as damage, not as a wrong kind: the kind was already settled by the
  // first bytes.
  if (!reader.read_header()) return fail(std::string(kDamagedPicture));
  return PictureSize{PictureFormat::png, {{reader.width(), reader.height()}}};
}

Result<PictureSize> jpeg_size(std::FILE* file) {
  JpegReader reader(file);
  if (!reader.read_header()) return fail(std::string(kDamagedPicture));
  return PictureSize{PictureFormat::jpeg, {{reader.width(), reader.height()}}};
}

// Every page of the TIFF, read as Tesseract counts them: until the first directory that cannot be
// read.
Result<PictureSize> tiff_size(std::FILE* file) {
  TiffFile tiff = open_tiff(file);
  if (!tiff) return fail(std::string(kDamagedPicture));
  PictureSize size{PictureFormat::tiff, {}};
  do {
    // The check comes before a page is added, so exactly 256 pages pass; a 257th directory that
    // TIFFReadDirectory accepts fails the file even if its size fields cannot be read.
    if (size.pages.size() == kMostPicturePages) {
      return fail(fmt::format(
          "в файле TIFF больше {} страниц — разделите его на несколько файлов и импортируйте их "
          "по одному",
          kMostPicturePages));
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
      // A first page without a width or length is damage; a later one ends the count and keeps the
      // pages before it.
      if (size.pages.empty()) return fail(std::string(kDamagedPicture));
      break;
    }
    size.pages.push_back({width, height});
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return size;
}

}  // namespace

std::string picture_too_large_text(const PageSize& page) {
  return fmt::format(
      "изображение {} × {} точек слишком велико для распознавания, и уменьшить его программа не "
      "может — сохраните скан с разрешением 300 dpi в PNG или JPEG и импортируйте его заново",
      page.width, page.height);
}

std::optional<PictureFormat> picture_format(std::string_view head) {
  if (head.starts_with("\x89PNG\r\n\x1A\n")) return PictureFormat::png;
  if (head.starts_with("\xFF\xD8\xFF")) return PictureFormat::jpeg;
  if (head.starts_with(std::string_view("II*\0", 4)) ||
      head.starts_with(std::string_view("MM\0*", 4))) {
    return PictureFormat::tiff;
  }
  return std::nullopt;
}

bool looks_like_picture(std::string_view head) { return picture_format(head).has_value(); }

bool fits(const PageSize& page, const PictureBound& bound) {
  // The product is taken in 64 bits because two 32-bit sides can overflow 32 bits, e.g. 70,000 x
  // 70,000 = 4.9 billion.
  return page.width <= bound.side && page.height <= bound.side &&
         static_cast<std::uint64_t>(page.width) * page.height <= bound.pixels;
}

bool fits(const PictureSize& picture, const PictureBound& bound) {
  // An empty page list fits any bound.
  for (const PageSize& page : picture.pages) {
    if (!fits(page, bound)) return false;
  }
  return true;
}

Result<PictureSize> read_picture_size(std::FILE* file) {
  char head[8] = {};
  // A file shorter than 8 bytes is still judged by what was read, since picture_format compares
  // only the bytes it gets: 3 bytes that begin a JPEG pass, while a PNG needs all 8.
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  const std::optional<PictureFormat> format = picture_format({head, got});
  if (!format) return fail(std::string(kNotAPicture));
  // The stream steps back by what was read, not to offset 0, so the header is read from where the
  // caller left the stream; a stream that cannot step back fails as damaged.
  if (std::fseek(file, -static_cast<long>(got), SEEK_CUR) != 0) {
    return fail(std::string(kDamagedPicture));
  }
  switch (*format) {
    case PictureFormat::png:
      return png_size(file);
    case PictureFormat::jpeg:
      return jpeg_size(file);
    case PictureFormat::tiff:
      return tiff_size(file);
  }
  // Reached only for a value outside the three enumerators.
  return fail(std::string(kNotAPicture));
}

Result<PictureSize> read_picture_size(std::string_view bytes) {
  auto stream = open_memory_stream(bytes);
  // The memory, path and descriptor forms differ only in how the stream is opened, and they pass
  // that opening's failure on unchanged.
  if (!stream) return fail(stream.error());
  return read_picture_size(stream->get());
}

Result<PictureSize> read_picture_size(const std::filesystem::path& path) {
  auto stream = open_picture_stream(path);
  if (!stream) return fail(stream.error());
  return read_picture_size(stream->get());
}

Result<PictureSize> read_held_picture_size(int fd) {
  auto stream = open_held_picture_stream(fd);
  if (!stream) return fail(stream.error());
  return read_picture_size(stream->get());
}

}  // namespace vellumark
