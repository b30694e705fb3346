#include "formwriter/wrap_text.h"

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

// One character of a word: its bytes in the text and its width.
struct Glyph {
  std::string_view bytes;
  float width_mm;
};

// Fills the lines of one paragraph.
class ParagraphFiller {
 public:
  ParagraphFiller(std::vector<std::string>& out, float max_width_mm, float space_mm)
      : out_(out), max_width_(max_width_mm), space_(space_mm) {}

  void add_word(const std::vector<Glyph>& word) {
    float width = 0;
    for (const Glyph& g : word) width += g.width_mm;
    if (width > max_width_) {
      add_long_word(word);
    } else if (line_.empty()) {
      start_line(word, width);
    } else if (line_width_ + space_ + width <= max_width_) {
      line_ += ' ';
      append(word);
      line_width_ += space_ + width;
    } else {
      out_.push_back(std::move(line_));
      start_line(word, width);
    }
  }

  // The current line closes the paragraph, even when it is empty.
  void finish() {
    out_.push_back(std::move(line_));
    line_.clear();
    line_width_ = 0;
  }

 private:
  void append(const std::vector<Glyph>& word) {
    for (const Glyph& g : word) line_ += g.bytes;
  }
  void start_line(const std::vector<Glyph>& word, float width) {
    line_.clear();
    append(word);
    line_width_ = width;
  }
  // A word wider than a line: the line so far is closed, then the word is cut into chunks that
  // each fit (a chunk is never empty); the last chunk stays open for the next word.
  void add_long_word(const std::vector<Glyph>& word) {
    if (!line_.empty()) out_.push_back(std::move(line_));
    line_.clear();
    line_width_ = 0;
    for (const Glyph& g : word) {
      if (!line_.empty() && line_width_ + g.width_mm > max_width_) {
        out_.push_back(std::move(line_));
        line_.clear();
        line_width_ = 0;
      }
      line_ += g.bytes;
      line_width_ += g.width_mm;
    }
  }

  std::vector<std::string>& out_;
  const float max_width_;
  const float space_;
  std::string line_;
  float line_width_ = 0;
};

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, float max_width_mm, float size_pt,
                                   const TextWidths& widths) {
  const float em_mm = size_pt * kPtToMm;
  std::vector<std::string> lines;
  ParagraphFiller filler(lines, max_width_mm, widths.advance_em(U' ') * em_mm);
  std::vector<Glyph> word;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    if (c == U'\n' || is_unicode_space(c)) {
      if (!word.empty()) filler.add_word(word);
      word.clear();
      if (c == U'\n') filler.finish();
      continue;
    }
    word.push_back({text.substr(start, pos - start), widths.advance_em(c) * em_mm});
  }
  if (!word.empty()) filler.add_word(word);
  filler.finish();
  return lines;
}

}  // namespace vellumark
