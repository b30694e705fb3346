/*
 * Sets form text in the form font, with fontconfig fallback faces for characters that font lacks,
 * and measures advances with the same face that draws. Each Face pairs a cairo font face with a
 * one-unit scaled font used for glyph lookup and advances. face_for picks a face per character,
 * opening a fallback face on first need and caching the choice. advance_em and show_text both go
 * through face_for, so measurement and drawing agree. The caches and face list are mutable and
 * grow during const calls, which is why one set serves one form at a time.
 */
#include "formwriter/font_set.h"

#include <cairo-ft.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/file_ops.h"
#include "formwriter/owners.h"

namespace vellumark {

namespace {

// Puts the font file's name in front of the reason, for both the user text and the detail.
Failure font_failure(const FormFont& font, Failure reason) {
  return std::move(reason).prefixed(
      fmt::format("не удалось прочитать шрифт {}: ", font.file.string()));
}

}  // namespace

// One face: the cairo face that draws and the same face at a size of one unit, which measures
// advances in ems.
struct FontSet::Face {
  FormFont font;
  OwnedFontFace face;
  OwnedScaledFont unit;

  static Result<std::unique_ptr<Face>> open(const FormFont& font) {
    // The file is opened and closed only to get the operating system's error for an unreadable
    // file; the cairo face itself is loaded from the fontconfig pattern below.
    const int fd = ::open(font.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(font_failure(font, os_failure(errno, "open " + font.file.string())));
    ::close(fd);
    auto made = std::make_unique<Face>();
    made->font = font;
    OwnedPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(font.file.c_str()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, font.index);
    made->face.reset(cairo_ft_font_face_create_for_pattern(pattern.get()));
    const OwnedFontOptions options = unhinted_font_options();
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // Identity font and user matrices give a scaled font one unit in size, so its advances come
    // out in ems: 0.5 em at 10 pt is 5 pt.
    made->unit.reset(
        cairo_scaled_font_create(made->face.get(), &identity, &identity, options.get()));
    if (cairo_status_t status = cairo_scaled_font_status(made->unit.get());
        status != CAIRO_STATUS_SUCCESS) {
      return fail(font_failure(
          font, Failure("файл шрифта повреждён — переустановите шрифты (пакет fonts-liberation2)",
                        fmt::format("load font {}: {}", font.file.string(),
                                    cairo_status_to_string(status)))));
    }
    return made;
  }

  // The glyph of `c`, 0 (the empty box) when the face has none.
  unsigned long glyph_of(char32_t c) const {
    // A locked face must be unlocked; when locking fails there is nothing to unlock and glyph 0 is
    // returned.
    FT_Face ft = cairo_ft_scaled_font_lock_face(unit.get());
    if (ft == nullptr) return 0;
    const unsigned long glyph = FT_Get_Char_Index(ft, c);
    cairo_ft_scaled_font_unlock_face(unit.get());
    return glyph;
  }

  float advance_em(char32_t c) const {
    cairo_glyph_t glyph{glyph_of(c), 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(unit.get(), &glyph, 1, &extents);
    return static_cast<float>(std::max(0.0, extents.x_advance));
  }
};

Result<std::unique_ptr<FontSet>> FontSet::open(const FormFont& form_font) {
  Result<std::unique_ptr<Face>> face = Face::open(form_font);
  if (!face) return fail(face.error());
  std::unique_ptr<FontSet> set(new FontSet());
  set->faces_.push_back(std::move(*face));
  return set;
}

FontSet::~FontSet() = default;

std::size_t FontSet::face_for(char32_t c) const {
  if (auto known = face_of_char_.find(c); known != face_of_char_.end()) return known->second;
  // When no other face covers `c`, or opening one fails, the choice stays 0 and is cached, so the
  // search is not repeated.
  std::size_t chosen = 0;
  // White space and control characters are never drawn: no other face is looked for them.
  if (faces_[0]->glyph_of(c) == 0 && !is_unicode_space(c) && !is_control_char(c)) {
    if (!fallback_) fallback_.emplace();
    if (std::optional<FormFont> fallback = fallback_->covering(c)) {
      // A fallback font already in faces_ is matched by file and index and reused rather than
      // opened again.
      auto same = std::find_if(faces_.begin(), faces_.end(), [&](const auto& face) {
        return face->font.file == fallback->file && face->font.index == fallback->index;
      });
      if (same != faces_.end()) {
        chosen = static_cast<std::size_t>(same - faces_.begin());
      } else if (Result<std::unique_ptr<Face>> opened = Face::open(*fallback); opened) {
        faces_.push_back(std::move(*opened));
        chosen = faces_.size() - 1;
      }
    }
  }
  face_of_char_.emplace(c, chosen);
  return chosen;
}

float FontSet::advance_em(char32_t c) const {
  if (auto known = advance_of_char_.find(c); known != advance_of_char_.end()) {
    return known->second;
  }
  const float advance = faces_[face_for(c)]->advance_em(c);
  advance_of_char_.emplace(c, advance);
  return advance;
}

void FontSet::show_text(cairo_t* cr, std::string_view text, double size_pt) const {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The longest piece from `pos` that one face draws.
    const std::size_t start = pos;
    // next_char moves its index past one UTF-8 character, so after this line `pos` is just past
    // the first character.
    const std::size_t face = face_for(next_char(text, pos));
    std::size_t end = pos;
    while (end < text.size()) {
      std::size_t next = end;
      // With "Abc★d" and ★ only in a fallback face, this gives the pieces "Abc", "★" and "d".
      if (face_for(next_char(text, next)) != face) break;
      end = next;
    }
    pos = end;
    const std::string piece(text.substr(start, end - start));
    cairo_set_font_face(cr, faces_[face]->face.get());
    cairo_set_font_size(cr, size_pt);
    // cairo_show_text moves the current point to the end of the piece, so each following piece
    // starts where the last one ended.
    cairo_show_text(cr, piece.c_str());
  }
}

}  // namespace vellumark
