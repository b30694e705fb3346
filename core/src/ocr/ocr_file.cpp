#include "ocr/ocr_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "documents/document_store.h"
#include "files/regular_file.h"
#include "files/scratch_folder.h"
#include "ocr/ocr_runners.h"
#include "ocr/ocr_tools.h"
#include "ocr/picture_codecs.h"
#include "ocr/picture_scaling.h"
#include "ocr/picture_size.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEmptyScan = "PDF распознан пустым (скан без текста)";
// A text layer counts when it holds more than this many characters that are not white space.
constexpr std::size_t kTextLayerMinimum = 20;

// True for a name whose extension (after its last dot, not a leading one) is "pdf" in any ASCII
// case: the document store's own rule. The contents are not looked at: pdftotext and pdftoppm
// judge them.
bool is_pdf_name(const std::string& name) {
  auto type = document_type_of(name);
  return type && *type == "pdf";
}

std::size_t count_non_space(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_unicode_space(next_char(text, pos))) ++count;
  }
  return count;
}

// The width and height a PNG file's header gives; nullopt when it is no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_header_size(const fs::path& path) {
  std::string head = read_file_head(path, 24);
  if (head.size() < 24 || !head.starts_with("\x89PNG\r\n\x1A\n") || head.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value << 8 | static_cast<unsigned char>(head[i]);
    return value;
  };
  return std::pair{number(16), number(20)};
}

// `text` cut to at most `cap` bytes, at the end of a character.
std::string_view cut_to(std::string_view text, std::size_t cap) {
  if (text.size() <= cap) return text;
  std::size_t end = cap;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Tesseract reads any file that is not a picture as a list of picture paths, one per line, and
// recognises those: a "scan.png" holding another file's path would put that file's text (another
// client's passport) into this card. Only real pictures reach it, and only within the bound: a
// larger one (a 1 MB PNG can claim 30,000 x 30,000 pixels, which Tesseract would hold whole, in
// gigabytes and minutes) is scaled down first into a private temporary folder, and Tesseract
// reads that.
Result<std::string> recognise_picture(const TesseractSetup& setup, const HeldDocument& picture,
                                      const OcrEnvironment& env) {
  const std::string name = private_name(picture.path.string());
  auto stream = open_held_picture_stream(picture.descriptor);
  if (!stream) return fail(stream.error().within("read " + name));
  auto size = read_picture_size(stream->get());
  if (!size) return fail(size.error().within("read the size of " + name));
  if (fits(*size, kRecognitionBound)) {
    return run_tesseract(setup, descriptor_path(picture.descriptor), env, {picture.descriptor});
  }
  auto scratch = ScratchFolder::create(env.scratch_root, kRecognitionScratch);
  if (!scratch) return fail(scratch.error());
  const fs::path scaled = scratch->path() / "picture.png";
  auto written =
      scale_picture_file(stream->get(), scaled, kRecognitionBound, PictureColours::grey, env);
  if (!written) {
    return fail(
        written.error().within(fmt::format("scale {} into {}", name, private_name(scaled))));
  }
  return run_tesseract(setup, scaled, env);
}

// A text and whether it is the beginning of a longer one.
struct FoundText {
  std::string text;
  bool cut = false;
};

// The text layer, when pdftotext is there and finds enough text in it. A layer longer than the
// cap has stopped pdftotext at the cap: its beginning is the text.
std::optional<FoundText> text_layer(const HeldDocument& pdf, const OcrEnvironment& env) {
  std::optional<fs::path> pdftotext = find_pdf_tool("pdftotext", env);
  if (!pdftotext) return std::nullopt;
  auto text = run_external(
      *pdftotext, {"-enc", "UTF-8", "-nopgbrk", descriptor_path(pdf.descriptor).string(), "-"},
      pdftotext->parent_path(), env, {pdf.descriptor});
  if (!text) return std::nullopt;
  std::string_view layer = trim_unicode_space(*text);
  if (count_non_space(layer) <= kTextLayerMinimum) return std::nullopt;
  return FoundText{std::string(layer), text->size() > kRecognisedTextCap};
}

// The page images pdftoppm wrote, in path order.
Result<std::vector<fs::path>> page_images(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return fail(os_failure(error, "list folder " + private_name(folder)));
  std::vector<fs::path> pages;
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    if (entries->path().extension() == ".png") pages.push_back(entries->path());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The text of a picture or of page images. Each Tesseract run's output was read up to one byte
// past the cap, so a text longer than the cap shows in its own length.
FoundText whole_text(std::string text) { return {std::move(text), false}; }

// The number of pages pdfinfo gives for `pdf`; nullopt when pdfinfo is missing, fails or tells
// none. Its "Pages:" line is the last one that begins so: a document's title or author, printed
// above it as the document has them, may hold a line of that look.
std::optional<int> page_count(const HeldDocument& pdf, const OcrEnvironment& env) {
  std::optional<fs::path> pdfinfo = find_pdf_tool("pdfinfo", env);
  if (!pdfinfo) return std::nullopt;
  auto info = run_external(*pdfinfo, {descriptor_path(pdf.descriptor).string()},
                           pdfinfo->parent_path(), env, {pdf.descriptor});
  if (!info) return std::nullopt;
  std::optional<int> count;
  std::string_view rest = *info;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (!line.starts_with("Pages:")) continue;
    std::string_view value = trim_unicode_space(line.substr(6));
    int pages = 0;
    auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), pages);
    count = error == std::errc() && stop == value.data() + value.size() && pages > 0
                ? std::optional<int>(pages)
                : std::nullopt;
  }
  return count;
}

// What was read of a scan of `total` pages (nullopt: not known), when pages were left unread.
std::optional<PagesRead> unread_pages(std::optional<int> total) {
  if (!total || *total <= kScannedPagesRead) return std::nullopt;
  return PagesRead{kScannedPagesRead, *total};
}

// True when pdftoppm's picture of a page fills the whole crop: the page is at least that large,
// and the picture holds only a corner of it.
bool page_too_large(const fs::path& picture) {
  auto size = png_header_size(picture);
  return size && (size->first >= static_cast<std::uint32_t>(kLargestPagePixels) ||
                  size->second >= static_cast<std::uint32_t>(kLargestPagePixels));
}

// The text of a scan's first pages, and what was read of a longer scan.
struct ScanText {
  std::string text;
  std::optional<PagesRead> pages_read;
};

// Renders pages 1 to kScannedPagesRead at 200 dpi and recognises each; a failing page among
// several is skipped. pdftoppm writes at most that many page images, so at most that many
// recognitions run at once. The crop keeps each picture, and pdftoppm's memory, within
// kLargestPagePixels on both sides whatever size a page claims; a page that fills the crop is
// left out.
Result<ScanText> recognise_scanned_pdf(const TesseractSetup& setup, const HeldDocument& pdf,
                                       const OcrEnvironment& env) {
  std::optional<fs::path> pdftoppm = find_pdf_tool("pdftoppm", env);
  if (!pdftoppm) return fail("pdftoppm не найден для PDF");
  auto scratch = ScratchFolder::create(env.scratch_root, kRecognitionScratch);
  if (!scratch) return fail(scratch.error());
  const std::string crop = std::to_string(kLargestPagePixels);
  const std::string last = std::to_string(kScannedPagesRead);
  auto rendered =
      run_external(*pdftoppm,
                   {"-png", "-r", "200", "-f", "1", "-l", last, "-W", crop, "-H", crop,
                    descriptor_path(pdf.descriptor).string(), (scratch->path() / "page").string()},
                   pdftoppm->parent_path(), env, {pdf.descriptor});
  if (!rendered) return fail(rendered.error());
  // Asked once pdftoppm has read the PDF: the count only tells what was left unread.
  const std::optional<PagesRead> pages_read = unread_pages(page_count(pdf, env));
  auto pages = page_images(scratch->path());
  if (!pages) return fail(pages.error());
  std::vector<fs::path> readable;
  for (const fs::path& page : *pages) {
    if (!page_too_large(page)) readable.push_back(page);
  }
  const bool some_too_large = readable.size() < pages->size();

  // The pages are recognised at the same time, each by a one-thread Tesseract (a few pages at
  // most), and their texts taken in page order.
  std::vector<std::future<Result<std::string>>> runs;
  for (const fs::path& page : readable) {
    runs.push_back(std::async(std::launch::async,
                              [&setup, &env, page] { return run_tesseract(setup, page, env); }));
  }
  std::string joined;
  for (auto& run : runs) {
    Result<std::string> text = run.get();
    if (!text) {
      if (pages->size() == 1) return fail(text.error());
      continue;
    }
    if (trim_unicode_space(*text).empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += *text;
  }
  std::string_view whole = trim_unicode_space(joined);
  if (whole.empty()) {
    return fail(
        with_pages_read(std::string(some_too_large ? kPageTooLarge : kEmptyScan), pages_read));
  }
  return ScanText{std::string(whole), pages_read};
}

}  // namespace

std::string with_pages_read(std::string message, const std::optional<PagesRead>& pages) {
  if (!pages) return message;
  return fmt::format("{} · распознаны страницы 1–{} из {}", message, pages->last, pages->total);
}

Result<OcrOutcome> ocr_file(const HeldDocument& document, const OcrEnvironment& env) {
  auto setup = find_tesseract(env);
  if (!setup) return fail(setup.error());

  Result<FoundText> found;
  std::optional<FoundText> layer;
  std::optional<PagesRead> pages_read;
  if (!is_pdf_name(document.path.filename().string())) {
    found = recognise_picture(*setup, document, env).transform(whole_text);
  } else if ((layer = text_layer(document, env))) {
    // pdftotext read every page.
    found = std::move(*layer);
  } else {
    found = recognise_scanned_pdf(*setup, document, env).transform([&](ScanText scan) {
      pages_read = scan.pages_read;
      return whole_text(std::move(scan.text));
    });
  }
  if (!found)
    return fail(found.error().within("recognise " + private_name(document.path.string())));
  OcrOutcome outcome;
  outcome.engine = repair_utf8(setup->exe.string());
  outcome.cut = found->cut || found->text.size() > kRecognisedTextCap;
  outcome.text = std::string(cut_to(found->text, kRecognisedTextCap));
  outcome.pages_read = pages_read;
  return outcome;
}

}  // namespace vellumark
