#pragma once
// The application form as an A4 PDF file: the layout of form_layout set in one embedded
// TrueType font, each line breaking by that font's own advances.

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "formwriter/blank_form.h"
#include "formwriter/form_font.h"

namespace vellumark {

// Writes `form` to `path` as a PDF whose document title is the bank's name, set in the form font
// that find_form_font() finds. See the overload for the rest.
Result<void> render_application_pdf(const BlankForm& form, const std::filesystem::path& path);

// Writes `form` to `path` set in `font`. The folder of `path` is created when missing (mode
// 0700). The document is built in memory, written under a unique temporary name beside `path`
// and renamed over it, so `path` holds either its old content or the whole new file. Failures:
// "бланк без разделов не печатается" for a form without sections; "не удалось прочитать шрифт
// {file}: {reason}" for a font file that cannot be read or used; the PDF library's or the
// operating system's text otherwise. Nothing is left under the temporary name on failure.
Result<void> render_application_pdf(const BlankForm& form, const std::filesystem::path& path,
                                    const FormFont& font);

// True for the temporary name a form has while it is written: "." + the form's file name (ending
// in ".pdf") + "." + six letters or digits.
bool is_form_temporary(std::string_view name);

}  // namespace vellumark
