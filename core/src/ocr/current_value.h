#pragma once
// Which of the values a label has in one text is the person's current one. A text that gives a
// label several different values (a questionnaire's borrower and spouse, an employment record's
// reception and later transfer) says which is current only in the dated records of an employment
// record; anywhere else the choice is unsure and none is taken: a wrong employer or position goes
// on into every bank form, an empty one costs the broker typing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// One place where a label gives a value.
struct LabelledOccurrence {
  std::size_t at = 0;  // a byte on the label's line
  std::string value;   // the value the line gives
};

// The value of `occurrences` (in the order of the text `text`, valid UTF-8), or nullopt when
// which one is current is unsure:
// - values that differ only in letter case and white space are one value: the first one's text;
// - different values are decided only in an employment record ("сведения о трудовой
//   деятельности", "трудовая книжка", "СТД-Р"), by its records' dates: the lines that are not blank
//   are counted, and the first offset (0, -1, +1, ... -3, +3) at which the line of every occurrence
//   shifted by it holds a date in digits (DD.MM.YYYY or YYYY-MM-DD), within that occurrence's
//   record (after the previous occurrence's line and before the next one's, and no nearer to
//   either than to its own), gives each value its record's date. The value of the one latest date
//   is current, unless its record (from the previous record's dated line on) tells of a dismissal
//   ("уволен...", then no work is current). Two records of the latest date, or no offset that dates
//   every record: nullopt.
std::optional<std::string> current_value(std::string_view text,
                                         const std::vector<LabelledOccurrence>& occurrences);

}  // namespace vellumark
