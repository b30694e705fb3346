#pragma once
// The faces a form is set in: the form font for every character it has, and for a character it
// lacks a face fontconfig offers for it, so that no character prints as an empty box. Measures
// characters by the advances of the face that draws them.

#include <cairo.h>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "formwriter/form_font.h"
#include "formwriter/text_widths.h"

namespace vellumark {

// THREAD SAFETY: one form at a time; build a set per form.
class FontSet final : public TextWidths {
 public:
  // Opens `form_font`. Failure: "не удалось прочитать шрифт {file}: {reason}" when the file
  // cannot be read or is no font the PDF library can use.
  static Result<std::unique_ptr<FontSet>> open(const FormFont& form_font);
  ~FontSet() override;
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  float advance_em(char32_t c) const override;

  // Draws `text` (UTF-8) at the current point of `cr` in `size_pt`, switching faces where a
  // character needs another one; the current point ends after the text.
  void show_text(cairo_t* cr, std::string_view text, double size_pt) const;

 private:
  struct Face;
  FontSet() = default;
  // The index in faces_ of the face that draws `c`; 0 (the form font) when no face has it.
  std::size_t face_for(char32_t c) const;

  // Faces in the order they were first needed; faces_[0] is the form font. Grows while a form
  // is measured and drawn.
  mutable std::vector<std::unique_ptr<Face>> faces_;
  // The fonts for characters the form font lacks, sorted when the first such character comes.
  mutable std::optional<FallbackFonts> fallback_;
  mutable std::unordered_map<char32_t, std::size_t> face_of_char_;
  mutable std::unordered_map<char32_t, float> advance_of_char_;
};

}  // namespace vellumark
