#pragma once
// How wide characters are, for line breaking: a character's advance as a fraction of the font
// size (one em). The form's layout converts ems to millimetres itself.

namespace vellumark {

// THREAD SAFETY: an instance is used by one call at a time.
class TextWidths {
 public:
  virtual ~TextWidths() = default;
  // The advance of `c` in ems (never negative).
  virtual float advance_em(char32_t c) const = 0;
};

// A fixed estimate that needs no font: 0.25 em for a space, 0.5 em for any other ASCII
// character, 0.6 em for everything else. Wider capitals (Cyrillic ones above all) are
// underestimated, so the form itself breaks lines by its font's real advances.
class EstimatedWidths final : public TextWidths {
 public:
  float advance_em(char32_t c) const override {
    if (c == U' ') return 0.25f;
    return c < 0x80 ? 0.5f : 0.6f;
  }
};

}  // namespace vellumark
