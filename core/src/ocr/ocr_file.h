#pragma once
// Text recognition of one imported file, a PDF or a picture, by outside programs: a PDF's text
// layer through pdftotext, else its first three pages as images through pdftoppm and Tesseract;
// a picture through Tesseract directly.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ocr/ocr_environment.h"
#include "ocr/ocr_runners.h"
#include "ocr/picture_size.h"

namespace vellumark {

// The pages of a scanned PDF recognised, 1 to `last`, and how many it has: only for a PDF of
// more pages than the page road renders.
struct PagesRead {
  int last = 0;
  int total = 0;
};

// The recognised text and the Tesseract program that was resolved for it.
struct OcrOutcome {
  // Picture: Tesseract's output as it came; text layer: pdftotext's output, trimmed; page
  // images: the non-blank page texts joined by an empty line, trimmed.
  std::string text;
  // The Tesseract program's path text, also when the text came from the PDF's text layer.
  std::string engine;
  // True when the document held more text than kRecognisedTextCap and `text` is its beginning.
  bool cut = false;
  // Set for a scanned PDF of more pages than were recognised, when its page count was read.
  std::optional<PagesRead> pages_read;
};

// How many first pages of a scanned PDF are rendered and recognised; the rest are never read.
inline constexpr int kScannedPagesRead = 3;

// `message` followed, for a scan read on its first pages only, by what was read of it:
// "Распознано · распознаны страницы 1–3 из 50". Without `pages`, `message` as it is.
std::string with_pages_read(std::string message, const std::optional<PagesRead>& pages);

// A document as recognition reads it: the file held open by `descriptor`, read through that
// descriptor alone (the programs get its descriptor_path(), files/regular_file.h, and keep the
// descriptor), so the file recognised is the very file opened, whatever its path names meanwhile;
// and the path it was opened at, never opened again: it names the document in the log, and its
// file name tells its kind: a PDF when the extension (after its last dot, not a leading one) is
// "pdf" in any ASCII case, else a picture.
struct HeldDocument {
  int descriptor = -1;
  std::filesystem::path path;
};

// Recognises `document` (no program can read its path as an option: it begins with "/"). Runs
// to completion in the caller's thread, within the environment's deadline
// and memory limit, and returns only after every program it started has ended. The text is at
// most kRecognisedTextCap bytes, cut at a character's end. Pages of a scanned PDF are rendered at
// 200 dpi, each at most kLargestPagePixels wide and high: a larger page is not recognised (its
// picture would take gigabytes). Only its first kScannedPagesRead pages are read; pdfinfo tells
// how many it has (a PDF whose count it cannot tell is read all the same, its count unknown), and
// a longer one says so in `pages_read`, and in the failure text when its pages gave no text. A
// picture within kRecognitionBound reaches Tesseract as it is; a larger one is scaled down to
// within it first (picture_scaling.h). The failure is one text: "Tesseract не найден (встроенный
// ресурс отсутствует)" (for every file), "pdftoppm не найден для PDF", "PDF распознан пустым (скан
// без текста)", kPageTooLarge when every page that gave no text was too large, kNotAPicture,
// kDamagedPicture, picture_too_large_text() for a picture that cannot be scaled, a runner's text
// (the deadline's included), or the operating system's text for the temporary folder. Page images
// and scaled pictures live in a private temporary folder that is gone when the call returns.
Result<OcrOutcome> ocr_file(const HeldDocument& document, const OcrEnvironment& env);

// The widest and highest page picture rendered for recognition: 20 inches at 200 dpi.
inline constexpr int kLargestPagePixels = 4000;

// The failure of a scanned PDF whose pages are larger than the program renders.
inline constexpr std::string_view kPageTooLarge =
    "страница PDF слишком велика для распознавания (сторона больше 50 см)";

}  // namespace vellumark
