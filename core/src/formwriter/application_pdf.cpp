/*
 * Builds the application form as an A4 PDF in memory and puts it at the caller's path.
 * render_application_pdf checks the form, makes the folder, finds or takes a font and opens a
 * FontSet. draw_document lays the form out with form_layout, draws each page's text runs through
 * the FontSet and collects cairo's output stream into a string. replace_file then writes those
 * bytes through a freshly reserved temporary name beside the target. is_form_temporary recognises
 * exactly the names replace_file reserves, so stale ones can be cleared with the removals in
 * stale_files.
 */
#include "formwriter/application_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/file_ops.h"
#include "formwriter/font_set.h"
#include "formwriter/form_layout.h"
#include "formwriter/owners.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// A4 in points, at 72 points to 25.4 mm: 210 mm gives 595.2756 and 297 mm gives 841.8898.
constexpr double kPageWidthPt = 595.2756;
constexpr double kPageHeightPt = 841.8898;
constexpr std::string_view kNoSectionsMessage = "бланк без разделов не печатается";

// cairo's write callback for the PDF stream: each chunk is appended to the std::string passed as
// `closure`, and success is always reported.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The failure of cairo drawing the form: the broker reads what to do, cairo's words go to the log.
Failure drawing_failure(cairo_status_t status) {
  // Running out of memory gets the operating system's ENOMEM text; any other status gets a
  // retry-or-support message, with cairo's own status text kept only in the detail.
  return Failure(status == CAIRO_STATUS_NO_MEMORY
                     ? os_cause_text(ENOMEM)
                     : "бланк не удалось нарисовать — повторите; если не пройдёт, напишите в "
                       "«Поддержку»",
                 fmt::format("draw the form: {}", cairo_status_to_string(status)));
}

// The whole document as PDF bytes.
Result<std::string> draw_document(const BlankForm& form, const FontSet& fonts) {
  const std::vector<FormPage> pages = lay_out_form(form, fonts);
  std::string bytes;
  OwnedSurface surface(
      cairo_pdf_surface_create_for_stream(append_to_string, &bytes, kPageWidthPt, kPageHeightPt));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, form.bank_name.c_str());
  {
    // The context lives in this inner scope so that it is destroyed before the surface is finished
    // below.
    OwnedCairo cr(cairo_create(surface.get()));
    cairo_set_font_options(cr.get(), unhinted_font_options().get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Every page after the first starts a new one; the last page is emitted when the surface is
      // finished.
      if (i > 0) cairo_show_page(cr.get());
      for (const TextRun& run : pages[i].runs) {
        // Layout y is taken from the page's bottom edge and cairo's from its top, so it is
        // flipped: a run at y_mm 10 lands about 28.3 pt above the bottom, at y 813.5.
        cairo_move_to(cr.get(), run.x_mm * kMmToPt, kPageHeightPt - run.y_mm * kMmToPt);
        fonts.show_text(cr.get(), run.text, run.size_pt);
      }
    }
    // cairo records errors on the context and ignores later calls, so a single check after all
    // drawing is enough.
    if (cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) {
      return fail(drawing_failure(status));
    }
  }
  // Finishing flushes the rest of the PDF through append_to_string; until then `bytes` is
  // incomplete.
  cairo_surface_finish(surface.get());
  if (cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return fail(drawing_failure(status));
  }
  return bytes;
}

// The random part mkostemp puts at the end of a temporary name.
constexpr std::string_view kUniqueEnding = ".XXXXXX";

// Writes `bytes` over `path` through a temporary file of a name no other writer uses.
Result<void> replace_file(const fs::path& path, std::string_view bytes) {
  // Formatted rather than prepended: GCC 12 wrongly warns (-Wrestrict) on `"." + std::string`.
  std::string pattern =
      (path.parent_path() / fmt::format(".{}.XXXXXX", path.filename().string())).string();
  // mkostemp replaces the XXXXXX in `pattern` in place and creates the file, so "out/form.pdf"
  // reserves a name like "out/.form.pdf.a1B2c3". The descriptor is closed at once because only the
  // name is needed.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_failure(errno, "create " + private_name(pattern)));
  ::close(fd);
  const fs::path temporary(pattern);
  Result<void> written = write_file_atomically(temporary, path, bytes);
  // The reserved name is removed again when writing fails, so no empty or partial temporary stays.
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

bool is_form_temporary(std::string_view name) {
  // ".form.pdf.a1B2c3": the leading dot is stripped, ".a1B2c3" is the ending and "form.pdf" is the
  // form. The form part must be longer than ".pdf", so ".pdf.a1B2c3" is rejected.
  if (name.size() <= 1 + kUniqueEnding.size() || name.front() != '.') return false;
  std::string_view unique = name.substr(name.size() - kUniqueEnding.size());
  std::string_view form = name.substr(1, name.size() - 1 - kUniqueEnding.size());
  return unique.front() == '.' && form.size() > 4 && form.ends_with(".pdf") &&
         std::all_of(unique.begin() + 1, unique.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

Result<void> render_application_pdf(const BlankForm& form, const fs::path& path) {
  // An empty form is refused before any font is searched for.
  if (form.sections.empty()) return fail(std::string(kNoSectionsMessage));
  if (path.has_parent_path()) {
    if (Result<void> made = create_private_folders(path.parent_path()); !made) return made;
  }
  Result<FormFont> font = find_form_font();
  if (!font) return fail(font.error());
  return render_application_pdf(form, path, *font);
}

Result<void> render_application_pdf(const BlankForm& form, const fs::path& path,
                                    const FormFont& font) {
  if (form.sections.empty()) return fail(std::string(kNoSectionsMessage));
  if (path.has_parent_path()) {
    if (Result<void> made = create_private_folders(path.parent_path()); !made) return made;
  }
  Result<std::unique_ptr<FontSet>> fonts = FontSet::open(font);
  if (!fonts) return fail(fonts.error());
  Result<std::string> bytes = draw_document(form, **fonts);
  if (!bytes) return fail(bytes.error());
  return replace_file(path, *bytes);
}

}  // namespace vellumark
