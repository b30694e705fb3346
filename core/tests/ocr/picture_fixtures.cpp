/*
 * Builds test pictures in grey from a `GreyRows` callback that fills one row of bytes for a given
 * row number. PNG is encoded here with zlib and sent piece by piece to a sink. `png_bytes`
 * collects the pieces in memory and `write_png` sends them to a file. `PngHeader` can set the size
 * and interlace flag written in the header apart from the rows actually encoded. JPEG goes through
 * libjpeg, with its errors turned into exceptions. TIFF goes through libtiff as one or more pages,
 * each stored in strips or in 256-pixel tiles, either 8-bit LZW or 1-bit G4.
 */
#include "ocr/picture_fixtures.h"

#include <cstdio>

// jpeglib.h needs <cstdio> before it (FILE, size_t).
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace vellumark::test_support {

namespace {

// Writes the value big-endian, most significant byte first: 300 becomes 00 00 01 2C.
void put_number(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts only the data, while the CRC covers the type and the data but not the length.
std::string chunk(std::string_view type, std::string_view data) {
  std::string out;
  put_number(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type) + std::string(data);
  out += body;
  put_number(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  return out;
}

// Writes a grey PNG into `sink` piece by piece.
void stream_png(std::uint32_t width, std::uint32_t height, const GreyRows& rows, PngHeader header,
                const std::function<void(const std::string&)>& sink) {
  std::string ihdr;
  // A nonzero header value replaces the real size in the header only; the rows below are always
  // encoded at the real `width` and `height`.
  put_number(ihdr, header.width != 0 ? header.width : width);
  put_number(ihdr, header.height != 0 ? header.height : height);
  ihdr += std::string("\x08\x00\x00\x00", 4);  // 8-bit grey, deflate, adaptive filters
  ihdr.push_back(header.interlaced ? 1 : 0);
  sink("\x89PNG\r\n\x1A\n" + chunk("IHDR", ihdr));

  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  // One extra byte at the front holds each row's filter type.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) + 1, 0);
  // Starting from zeros makes the first row's "up" filter leave its bytes unchanged.
  std::vector<std::uint8_t> above(width, 0);
  std::vector<std::uint8_t> pixels(width, 0);
  std::string out(1 << 20, '\0');
  // Each time the 1 MiB buffer fills, its contents become their own IDAT chunk and deflate runs
  // again. The loop ends only when the buffer was left partly empty, so a large picture gives
  // several IDAT chunks.
  auto pump = [&](int flush) {
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      const std::size_t made = out.size() - z.avail_out;
      if (made > 0) sink(chunk("IDAT", std::string_view(out.data(), made)));
    } while (z.avail_out == 0);
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    // Filter "up": each byte less the one above it, so a row like the one before is all zeros.
    row[0] = 2;
    rows(y, pixels.data());
    for (std::uint32_t x = 0; x < width; ++x) {
      // The difference wraps modulo 256: a pixel of 0 under a pixel of 255 stores 1.
      row[x + 1] = static_cast<std::uint8_t>(pixels[x] - above[x]);
    }
    // After the swap the row just read becomes `above` for the next row, and `pixels` is handed to
    // `rows` to be filled again.
    above.swap(pixels);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    pump(Z_NO_FLUSH);
  }
  z.avail_in = 0;
  // Z_FINISH drains what deflate still holds and ends the stream, so it must come after the last
  // row.
  pump(Z_FINISH);
  deflateEnd(&z);
  sink(chunk("IEND", ""));
}

// Ends the test with `what` when a libjpeg call fails (libjpeg's own would end the program).
void jpeg_throw(j_common_ptr info) {
  // libjpeg expects `error_exit` not to return, so the message is formatted first and then thrown.
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  throw std::runtime_error(std::string("libjpeg: ") + message);
}

}  // namespace

GreyRows white_rows(std::uint32_t width) {
  return [width](std::uint32_t, std::uint8_t* row) { std::memset(row, 255, width); };
}

// Scales `grey_page` up by `factor` in both directions, and anything past the scaled page stays
// white. With factor 2, row 5 copies source row 2 and pixel 7 copies source pixel 3. The page sits
// in a `shared_ptr`, so copies of the callback share one page.
GreyRows enlarged_page(const PageLines& lines, std::uint32_t factor, std::uint32_t width) {
  auto page = std::make_shared<std::vector<std::uint8_t>>(grey_page(lines));
  return [page, factor, width](std::uint32_t y, std::uint8_t* row) {
    std::memset(row, 255, width);
    const std::uint32_t source_y = y / factor;
    if (source_y >= kPageHeight) return;
    const std::uint8_t* source = page->data() + static_cast<std::size_t>(source_y) * kPageWidth;
    const std::uint32_t end = std::min(width, kPageWidth * factor);
    for (std::uint32_t x = 0; x < end; ++x) row[x] = source[x / factor];
  };
}

std::string png_bytes(std::uint32_t width, std::uint32_t height, const GreyRows& rows,
                      PngHeader header) {
  std::string bytes;
  stream_png(width, height, rows, header, [&](const std::string& piece) { bytes += piece; });
  return bytes;
}

void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               const GreyRows& rows, PngHeader header) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  stream_png(width, height, rows, header,
             [&](const std::string& piece) { file.write(piece.data(), piece.size()); });
  // Flushing also shows whether any earlier write failed, because the stream's state stays failed.
  if (!file.flush()) throw std::runtime_error("writing " + path.string());
}

void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                const GreyRows& rows, bool progressive) {
  // The file is closed on every way out, including a throw from `jpeg_throw`.
  std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "wb"), &fclose);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // This replaces the default that `jpeg_std_error` has just installed.
  errors.error_exit = jpeg_throw;
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.get());
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // `jpeg_set_defaults` reads `in_color_space`, so the colour fields must be set before it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    rows(y, row.data());
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

void write_tiff(const std::filesystem::path& path, const std::vector<TiffPage>& pages) {
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tiff) throw std::runtime_error("cannot create " + path.string());
  TIFF* t = tiff.get();
  for (const TiffPage& page : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, page.bilevel ? 1 : 8);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 page.bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, page.bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    if (pages.size() > 1) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<std::uint8_t> grey(page.width);
    // One row as the page stores it: grey bytes, or bits with 1 for black.
    auto stored_row = [&](std::uint32_t y, std::vector<std::uint8_t>& out) {
      page.rows(y, grey.data());
      if (!page.bilevel) {
        out.assign(grey.begin(), grey.end());
        return;
      }
      // Bits are packed most significant first: with width 10 the row takes 2 bytes, and a dark
      // pixel at x=9 sets 0x40 in the second byte.
      out.assign((page.width + 7) / 8, 0);
      for (std::uint32_t x = 0; x < page.width; ++x) {
        if (grey[x] < 128) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    };
    std::vector<std::uint8_t> stored;
    // Up to 256 stored rows are gathered into a band, then cut into tiles. Each tile starts as
    // white padding (0 under min-is-white, 255 in grey), so the last tiles across and down stay
    // white past the page edge. For a grey page 300 wide, the tile at `left` 256 copies 44 bytes
    // from each row.
    if (page.tiled) {
      constexpr std::uint32_t kTile = 256;
      TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
      TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
      const std::size_t row_bytes = page.bilevel ? kTile / 8 : kTile;
      const std::size_t page_row_bytes = page.bilevel ? (page.width + 7) / 8 : page.width;
      for (std::uint32_t top = 0; top < page.height; top += kTile) {
        std::vector<std::vector<std::uint8_t>> band;
        for (std::uint32_t y = top; y < std::min(top + kTile, page.height); ++y) {
          stored_row(y, stored);
          band.push_back(stored);
        }
        for (std::uint32_t left = 0; left < page.width; left += kTile) {
          std::vector<std::uint8_t> tile(row_bytes * kTile, page.bilevel ? 0 : 255);
          // `left` is a multiple of 256, so in packed bits it always starts on a byte boundary.
          const std::size_t from = page.bilevel ? left / 8 : left;
          for (std::size_t y = 0; y < band.size(); ++y) {
            const std::size_t count = std::min(row_bytes, page_row_bytes - from);
            std::memcpy(&tile[y * row_bytes], &band[y][from], count);
          }
          if (TIFFWriteTile(t, tile.data(), left, top, 0, 0) < 0) {
            throw std::runtime_error("writing a tile");
          }
        }
      }
    } else {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
      for (std::uint32_t y = 0; y < page.height; ++y) {
        stored_row(y, stored);
        if (TIFFWriteScanline(t, stored.data(), y, 0) != 1) {
          throw std::runtime_error("writing a scanline");
        }
      }
    }
    // Finishing the directory ends this page, so the fields set for the next page start a new one.
    if (TIFFWriteDirectory(t) != 1) throw std::runtime_error("writing a page");
  }
}

}  // namespace vellumark::test_support
