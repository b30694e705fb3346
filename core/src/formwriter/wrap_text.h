#pragma once
// Line breaking of the form's texts: paragraphs at line feeds, words at Unicode white space,
// greedy filling of each line, and words wider than a line cut by characters.

#include <string>
#include <string_view>
#include <vector>

#include "formwriter/text_widths.h"

namespace vellumark {

// Millimetres per point.
inline constexpr float kPtToMm = 0.3528f;

// The lines of `text` set in `size_pt` points, each at most `max_width_mm` wide by `widths`
// (a single character wider than the line still forms a line of its own). Every paragraph
// (text between line feeds) gives at least one line, an empty one when it holds no word; white
// space is dropped and the words of a line are joined by single spaces. `text` is UTF-8; a
// broken sequence counts as U+FFFD.
std::vector<std::string> wrap_text(std::string_view text, float max_width_mm, float size_pt,
                                   const TextWidths& widths);

}  // namespace vellumark
