/*
 * Puts the three codec owners behind PictureRows. open_picture_rows picks a reader by the format
 * the header reported, opens it on the first page, and returns it only when that open succeeded.
 * Each reader's open checks that the page can be decoded row by row, sets width_, height_ and
 * channels_, and sizes any buffer read_row needs. read_row then turns the library's rows into
 * 8-bit samples: JPEG CMYK and every TIFF colour model become grey or RGB. A damaged picture fails
 * with kDamagedPicture, and a layout that cannot be streamed fails with picture_too_large_text for
 * the page.
 */
#include "ocr/picture_rows.h"

#include <cstring>
#include <vector>

#include "ocr/picture_codecs.h"

namespace vellumark {

namespace {

class PngRows final : public PictureRows {
 public:
  explicit PngRows(std::FILE* file) : reader_(file) {}
  Result<void> open(const PageSize& page) {
    if (!reader_.read_header()) return fail(std::string(kDamagedPicture));
    // An interlaced PNG is refused with the too-large text rather than read.
    if (reader_.interlaced()) return fail(picture_too_large_text(page));
    channels_ = reader_.ask_for_8_bit_rows();
    // Anything outside 1 to 4 bytes a pixel would not match PictureRows' channel forms.
    if (channels_ < 1 || channels_ > 4) return fail(std::string(kDamagedPicture));
    // A PNG is not reduced while decoding, so its rows keep the header's size.
    width_ = reader_.width();
    height_ = reader_.height();
    return {};
  }
  bool read_row(std::uint8_t* row) override { return reader_.read_row(row); }

 private:
  PngReader reader_;
};

class JpegRows final : public PictureRows {
 public:
  explicit JpegRows(std::FILE* file) : reader_(file) {}
  Result<void> open(const PageSize& page, std::uint32_t reduction) {
    if (!reader_.read_header()) return fail(std::string(kDamagedPicture));
    // Only a denominator that divides the factor: what is left then brings the picture to the
    // same size as a picture of any other kind (ceil(ceil(w / d) / (f / d)) = ceil(w / f)).
    int denominator = 1;
    // A reduction of 12 gives 2, then 4, and stops because 12 is not a multiple of 8; the caller's
    // remaining factor is 3. A reduction of 16 reaches the cap of 8, and an odd one keeps 1.
    while (denominator < 8 && reduction % (static_cast<std::uint32_t>(denominator) * 2) == 0) {
      denominator *= 2;
    }
    source_channels_ = reader_.start(denominator);
    if (source_channels_ == 0) {
      // A progressive picture holds all its coefficients while it is read: past the library's
      // memory it cannot be read at this size.
      if (reader_.out_of_memory()) return fail(picture_too_large_text(page));
      return fail(std::string(kDamagedPicture));
    }
    width_ = reader_.output_width();
    height_ = reader_.output_height();
    // CMYK rows come to the caller as RGB; other rows keep libjpeg's channel count.
    channels_ = source_channels_ == 4 ? 3 : source_channels_;
    // Only CMYK needs a separate buffer; other rows are decoded straight into the caller's row.
    if (source_channels_ == 4) cmyk_row_.resize(static_cast<std::size_t>(width_) * 4);
    return {};
  }
  bool read_row(std::uint8_t* row) override {
    if (source_channels_ != 4) return reader_.read_row(row);
    if (!reader_.read_row(cmyk_row_.data())) return false;
    // CMYK to RGB; Adobe's pictures store every value inverted.
    const bool inverted = reader_.inverted_cmyk();
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::uint8_t* p = &cmyk_row_[static_cast<std::size_t>(x) * 4];
      // For an Adobe picture, p = {255, 0, 255, 128} gives k = 128 and R = (255·128 + 127) / 255 =
      // 128, G = 0, B = 128.
      const unsigned k = inverted ? p[3] : 255u - p[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? p[c] : 255u - p[c];
        row[x * 3 + c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
      }
    }
    return true;
  }

 private:
  JpegReader reader_;
  int source_channels_ = 0;
  std::vector<std::uint8_t> cmyk_row_;
};

// How the samples of one TIFF scanline become grey or RGB.
enum class TiffLayout { grey, grey_inverted, rgb, palette };

class TiffRows final : public PictureRows {
 public:
  Result<void> open(std::FILE* file, const PageSize& page) {
    tiff_ = open_tiff(file);
    if (!tiff_) return fail(std::string(kDamagedPicture));
    TIFF* tiff = tiff_.get();
    std::uint16_t photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples_);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // The colour model has no default and must be present; tiles and separate planes cannot be
    // read by scanline.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || TIFFIsTiled(tiff) ||
        planar != PLANARCONFIG_CONTIG) {
      return fail(picture_too_large_text(page));
    }
    // With this mode, libtiff's JPEG codec converts YCbCr to RGB itself.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1) {
      photometric = PHOTOMETRIC_RGB;  // the codec gives RGB samples
    }
    const bool byte_samples = bits_ == 8 || bits_ == 16;
    const bool small_samples = bits_ == 1 || bits_ == 2 || bits_ == 4 || bits_ == 8;
    // Extra samples such as alpha are skipped: read_row uses only the first samples of each pixel.
    if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        samples_ >= 1 && (small_samples || bits_ == 16)) {
      layout_ =
          photometric == PHOTOMETRIC_MINISWHITE ? TiffLayout::grey_inverted : TiffLayout::grey;
      channels_ = 1;
    } else if (photometric == PHOTOMETRIC_RGB && samples_ >= 3 && byte_samples) {
      layout_ = TiffLayout::rgb;
      channels_ = 3;
    } else if (photometric == PHOTOMETRIC_PALETTE && samples_ == 1 && small_samples &&
               TIFFGetField(tiff, TIFFTAG_COLORMAP, &red_, &green_, &blue_) == 1) {
      layout_ = TiffLayout::palette;
      channels_ = 3;
    } else {
      return fail(picture_too_large_text(page));
    }
    // Samples of fewer than 8 bits only come one to a pixel (grey, palette).
    if (bits_ < 8 && samples_ != 1) return fail(picture_too_large_text(page));
    const tmsize_t line = TIFFScanlineSize(tiff);
    if (line <= 0) return fail(std::string(kDamagedPicture));
    scanline_.resize(static_cast<std::size_t>(line));
    // The page size from the header is used; a TIFF is not reduced while decoding.
    width_ = page.width;
    height_ = page.height;
    // The scanline must hold the whole row the header promises.
    if (static_cast<std::uint64_t>(line) * 8 <
        static_cast<std::uint64_t>(width_) * samples_ * bits_) {
      // A width of 1000 one-bit grey pixels needs 1000 bits, so a scanline under 125 bytes fails
      // here. Passing this check keeps every raw_sample read inside scanline_.
      return fail(std::string(kDamagedPicture));
    }
    return {};
  }

  bool read_row(std::uint8_t* row) override {
    // Scanlines are read strictly in order; next_row_ counts the rows already given.
    if (TIFFReadScanline(tiff_.get(), scanline_.data(), next_row_, 0) != 1) return false;
    ++next_row_;
    for (std::uint32_t x = 0; x < width_; ++x) {
      // Pixels are samples_ apart, so samples past the ones used are stepped over.
      const std::size_t first = static_cast<std::size_t>(x) * samples_;
      switch (layout_) {
        case TiffLayout::grey:
          row[x] = sample(first);
          break;
        case TiffLayout::grey_inverted:
          row[x] = static_cast<std::uint8_t>(255 - sample(first));
          break;
        case TiffLayout::rgb:
          for (int c = 0; c < 3; ++c) row[x * 3 + c] = sample(first + c);
          break;
        case TiffLayout::palette: {
          const unsigned index = raw_sample(first);
          // The top byte of each 16-bit colour-map entry.
          row[x * 3] = static_cast<std::uint8_t>(red_[index] >> 8);
          row[x * 3 + 1] = static_cast<std::uint8_t>(green_[index] >> 8);
          row[x * 3 + 2] = static_cast<std::uint8_t>(blue_[index] >> 8);
          break;
        }
      }
    }
    return true;
  }

 private:
  // The `index`th sample of the scanline as it is stored (libtiff gives 16-bit samples in the
  // machine's own order).
  unsigned raw_sample(std::size_t index) const {
    if (bits_ == 16) {
      std::uint16_t value = 0;
      std::memcpy(&value, &scanline_[index * 2], 2);
      return value;
    }
    if (bits_ == 8) return scanline_[index];
    const std::size_t bit = index * bits_;
    const unsigned byte = scanline_[bit / 8];
    // Samples are packed from the high bit down. With bits_ = 2 and index 5, bit 10 lies in byte
    // 1, shifted right by 8 − 2 − 2 = 4 and masked with 3.
    return (byte >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
  }
  // The same, as an 8-bit value.
  std::uint8_t sample(std::size_t index) const {
    const unsigned value = raw_sample(index);
    if (bits_ == 16) return static_cast<std::uint8_t>(value >> 8);
    if (bits_ == 8) return static_cast<std::uint8_t>(value);
    // Stretches a small sample to the full range: a 4-bit 15 becomes 255, and a 7 becomes 7·255/15
    // = 119.
    return static_cast<std::uint8_t>(value * 255 / ((1u << bits_) - 1));
  }

  TiffFile tiff_;
  std::uint16_t bits_ = 1;
  std::uint16_t samples_ = 1;
  TiffLayout layout_ = TiffLayout::grey;
  // These point into libtiff's colour map and stay valid while tiff_ is open.
  std::uint16_t* red_ = nullptr;
  std::uint16_t* green_ = nullptr;
  std::uint16_t* blue_ = nullptr;
  std::vector<std::uint8_t> scanline_;
  std::uint32_t next_row_ = 0;
};

}  // namespace

Result<std::unique_ptr<PictureRows>> open_picture_rows(std::FILE* file, const PictureSize& size,
                                                       std::uint32_t reduction) {
  // A header that listed no page is taken as damaged.
  if (size.pages.empty()) return fail(std::string(kDamagedPicture));
  // Only the first page is read.
  const PageSize& page = size.pages.front();
  switch (size.format) {
    case PictureFormat::png: {
      auto rows = std::make_unique<PngRows>(file);
      if (auto opened = rows->open(page); !opened) return fail(opened.error());
      return rows;
    }
    case PictureFormat::jpeg: {
      auto rows = std::make_unique<JpegRows>(file);
      if (auto opened = rows->open(page, reduction); !opened) return fail(opened.error());
      return rows;
    }
    case PictureFormat::tiff: {
      auto rows = std::make_unique<TiffRows>();
      if (auto opened = rows->open(file, page); !opened) return fail(opened.error());
      return rows;
    }
  }
  // Reached only by a format value outside the three cases.
  return fail(std::string(kDamagedPicture));
}

}  // namespace vellumark
