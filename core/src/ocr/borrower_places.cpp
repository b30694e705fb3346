#include "ocr/borrower_places.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// The beginnings of the words that name another person than the borrower, in a label or in a
// section's heading: a spouse ("супруг", "супруга(-и)", "супруги (супруга)"), a co-borrower, a
// guarantor, a relative, a previous job, the signer of a certificate.
constexpr std::string_view kOtherPersonStems[] = {"супруг",   "созаемщ",   "созаёмщ",  "со-заемщ",
                                                  "со-заёмщ", "поручител", "родствен", "предыдущ",
                                                  "прежн",    "бывш",      "подписавш"};

// Words that name another person only in a label ("Должность руководителя:"): a heading or a
// line of prose may name the head as the borrower's own position.
constexpr std::string_view kOtherLabelStems[] = {"руководител"};

// The beginnings of the words that name the borrower.
constexpr std::string_view kBorrowerStems[] = {"заемщ",    "заёмщ",    "клиент",
                                               "заявител", "работник", "сотрудник"};

// The first words of a heading that opens a section of its own ("Сведения о доходах", "Данные о
// налоговом агенте", "Раздел 3").
constexpr std::string_view kSectionWords[] = {"сведения", "данные", "информация", "раздел"};

// The first words of a document's title, above which stands its issuer's letterhead.
constexpr std::string_view kTitleStarts[] = {"справка",        "анкета",  "заявление",
                                             "заявка",         "выписка", "сведения о трудовой",
                                             "трудовая книжка"};

// A title stands among a document's first lines; a title word further down is in its text.
constexpr int kLetterheadLines = 12;

// The most words of a heading or a title: a longer line is prose.
constexpr int kMostHeadingWords = 10;

// The shortest run of '_' that is a blank to write on.
constexpr std::string_view kBlank = "___";

bool holds_word_starting(std::string_view lower, std::span<const std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(), [&](std::string_view stem) {
    return find_word_start(lower, stem).has_value();
  });
}

// True when the lower-case `words` name a contact person ("контактное лицо", "контактных лиц").
bool names_a_contact_person(std::string_view lower) {
  for (auto at = find_word_start(lower, "контактн"); at;
       at = find_word_start(lower, "контактн", *at + 1)) {
    const std::size_t word_end = run_end_from(lower, *at, is_alphabetic);
    const std::size_t next = run_end_from(lower, word_end, is_unicode_space);
    if (lower.substr(next).starts_with("лиц")) return true;
  }
  return false;
}

bool names_another_person(std::string_view lower) {
  return holds_word_starting(lower, kOtherPersonStems) || names_a_contact_person(lower);
}

int word_count(std::string_view text) {
  int words = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = run_end_from(text, pos, is_alphabetic);
    if (end > pos) {
      ++words;
      pos = end;
    } else {
      pos = after_char(text, pos);
    }
  }
  return words;
}

// `line` without the number a heading or a title may begin with ("3.", "2)", "Раздел 2.").
std::string_view without_numbering(std::string_view lower) {
  const std::size_t start = run_end_from(lower, 0, [](char32_t c) {
    return is_unicode_space(c) || c == '.' || c == ')' || (c < 0x80 && is_ascii_digit(char(c)));
  });
  return lower.substr(start);
}

// One line as its place is read: its label (the text before its first ':', or all of it), and
// whether it is a heading: a short line that begins with a capital or a number, holds no value
// after a ':' and is no line to fill in.
struct LineRead {
  std::string lower;        // the line lower-cased
  std::string label_lower;  // its label lower-cased
  bool labelled = false;    // a ':' ends its label
  bool heading = false;
};

LineRead read_line(std::string_view line) {
  LineRead read;
  const std::string_view trimmed = trim_unicode_space(line);
  read.lower = lower_case(trimmed);
  const std::size_t colon = trimmed.find(':');
  read.label_lower = lower_case(trimmed.substr(0, colon));
  read.labelled = colon != std::string_view::npos;
  if (trimmed.empty() || trimmed.find(kBlank) != std::string_view::npos) return read;
  if (colon != std::string_view::npos && !trim_unicode_space(trimmed.substr(colon + 1)).empty()) {
    return read;
  }
  std::size_t pos = 0;
  const char32_t first = next_char(trimmed, pos);
  const bool capital =
      is_alphabetic(first) && lower_case(trimmed.substr(0, pos)) != trimmed.substr(0, pos);
  const bool numbered = first < 0x80 && is_ascii_digit(static_cast<char>(first));
  read.heading = (capital || numbered) && word_count(trimmed) <= kMostHeadingWords;
  return read;
}

void blank(std::string& text, std::size_t begin, std::size_t end) {
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(begin),
            text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
}

struct LineSpan {
  std::size_t begin;
  std::size_t end;  // before its LF
};

std::vector<LineSpan> line_spans(std::string_view text) {
  std::vector<LineSpan> lines;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    lines.push_back({begin, end});
    begin = end + 1;
  }
  return lines;
}

// The index of the line that holds a document's title among its first lines; 0 when none does.
std::size_t title_line(std::string_view text, const std::vector<LineSpan>& lines) {
  int written = 0;
  for (std::size_t i = 0; i < lines.size() && written < kLetterheadLines; ++i) {
    const std::string_view line =
        trim_unicode_space(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (line.empty()) continue;
    ++written;
    const std::string lower = lower_case(line);
    if (starts_with_any(lower, kTitleStarts) && word_count(line) <= kMostHeadingWords) {
      return i;
    }
  }
  return 0;
}

}  // namespace

bool names_the_borrower(std::string_view lower) {
  return holds_word_starting(lower, kBorrowerStems);
}

std::string borrowers_lines(std::string_view text) {
  std::string out(text);
  const std::vector<LineSpan> lines = line_spans(text);
  const std::size_t title = title_line(text, lines);
  bool others_section = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineSpan span = lines[i];
    if (i < title) {
      blank(out, span.begin, span.end);
      continue;
    }
    const LineRead line = read_line(text.substr(span.begin, span.end - span.begin));
    const bool other = names_another_person(line.label_lower);
    const bool borrower = names_the_borrower(line.label_lower);
    bool others_line = others_section;
    if (line.heading) {
      if (other) {
        others_section = true;
      } else if (borrower ||
                 equals_any(leading_word(without_numbering(line.lower)), kSectionWords)) {
        others_section = false;
      }
      others_line = others_section;
    } else if (other ||
               (line.labelled && holds_word_starting(line.label_lower, kOtherLabelStems))) {
      others_line = true;
    } else if (borrower) {
      others_section = false;
      others_line = false;
    }
    if (others_line) blank(out, span.begin, span.end);
  }
  return out;
}

}  // namespace vellumark
