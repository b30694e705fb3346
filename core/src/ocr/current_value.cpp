#include "ocr/current_value.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// The farthest a record's date stands from its label's line, in lines that are not blank.
constexpr int kFarthestDateOffset = 3;

// The wordings by which a text reads as an employment record.
constexpr std::string_view kEmploymentRecordWordings[] = {"сведения о трудовой деятельности",
                                                          "трудовая книжка",
                                                          "трудовой книжки",
                                                          "стд-р",
                                                          "стд-пфр",
                                                          "стд-сфр"};

// `value` lower-cased with its runs of white space made one blank, for comparing.
std::string comparable(std::string_view value) {
  const std::string lower = lower_case(value);
  std::string out;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    if (is_unicode_space(next_char(lower, pos))) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.append(lower, start, pos - start);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A line of the text that is not blank.
struct Line {
  std::size_t begin;
  std::size_t end;
};

std::vector<Line> lines_not_blank(std::string_view t) {
  std::vector<Line> lines;
  for (std::size_t begin = 0; begin <= t.size();) {
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    if (!trim_unicode_space(t.substr(begin, end - begin)).empty()) lines.push_back({begin, end});
    begin = end + 1;
  }
  return lines;
}

// The index of the line that holds byte `at`.
int line_index(const std::vector<Line>& lines, std::size_t at) {
  auto after = std::upper_bound(lines.begin(), lines.end(), at,
                                [](std::size_t pos, const Line& line) { return pos < line.begin; });
  return static_cast<int>(after - lines.begin()) - 1;
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The first date of `line` with a four-digit year, as YYYYMMDD; nullopt when it holds none.
std::optional<std::int32_t> date_on(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!digit_at(line, i) || (i > 0 && digit_at(line, i - 1))) continue;
    if (numeric_date_at(line, i) != 10 || digit_at(line, i + 10)) continue;
    const std::string_view d = line.substr(i, 10);
    const bool year_first = d[4] == '-';
    const int year = number(year_first ? d.substr(0, 4) : d.substr(6, 4));
    const int month = number(d.substr(year_first ? 5 : 3, 2));
    const int day = number(year_first ? d.substr(8, 2) : d.substr(0, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) continue;
    return year * 10'000 + month * 100 + day;
  }
  return std::nullopt;
}

bool reads_as_an_employment_record(std::string_view lower) {
  return std::any_of(
      std::begin(kEmploymentRecordWordings), std::end(kEmploymentRecordWordings),
      [&](std::string_view wording) { return lower.find(wording) != std::string_view::npos; });
}

// The records' dated lines when the lines `offset` away from every occurrence's line hold a date
// within its record; nullopt otherwise.
std::optional<std::vector<int>> dated_lines(std::string_view t, const std::vector<Line>& lines,
                                            const std::vector<int>& at, int offset) {
  std::vector<int> dated;
  for (std::size_t i = 0; i < at.size(); ++i) {
    const int line = at[i] + offset;
    const int after = i == 0 ? -1 : at[i - 1];
    const int before = i + 1 == at.size() ? static_cast<int>(lines.size()) : at[i + 1];
    if (line <= after || line >= before) return std::nullopt;
    // A date nearer another record's label is that record's.
    const int distance = std::abs(offset);
    if ((i > 0 && line - after < distance) || (i + 1 < at.size() && before - line < distance)) {
      return std::nullopt;
    }
    if (!date_on(t.substr(lines[line].begin, lines[line].end - lines[line].begin))) {
      return std::nullopt;
    }
    dated.push_back(line);
  }
  return dated;
}

// The value of the record of the one latest date, as the employment record dates its records.
std::optional<std::string> latest_record_value(std::string_view t,
                                               const std::vector<LabelledOccurrence>& occurrences) {
  const std::vector<Line> lines = lines_not_blank(t);
  std::vector<int> at;
  for (const LabelledOccurrence& o : occurrences) at.push_back(line_index(lines, o.at));
  if (std::adjacent_find(at.begin(), at.end()) != at.end()) return std::nullopt;
  for (int distance = 0; distance <= kFarthestDateOffset; ++distance) {
    for (int offset : {-distance, distance}) {
      auto dated = dated_lines(t, lines, at, offset);
      if (!dated) continue;
      auto date_of = [&](int line) {
        return *date_on(t.substr(lines[line].begin, lines[line].end - lines[line].begin));
      };
      std::size_t latest = 0;
      for (std::size_t i = 1; i < dated->size(); ++i) {
        if (date_of((*dated)[i]) > date_of((*dated)[latest])) latest = i;
      }
      for (std::size_t i = 0; i < dated->size(); ++i) {
        if (i != latest && date_of((*dated)[i]) == date_of((*dated)[latest])) return std::nullopt;
      }
      const int from = latest == 0 ? std::min(at[0], (*dated)[0]) : (*dated)[latest - 1] + 1;
      const std::size_t record_end =
          latest + 1 == at.size() ? t.size()
                                  : lines[std::min(at[latest + 1], (*dated)[latest + 1]) - 1].end;
      const std::string record =
          lower_case(t.substr(lines[from].begin, record_end - lines[from].begin));
      if (find_word_start(record, "уволен")) return std::nullopt;
      return occurrences[latest].value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> current_value(std::string_view t,
                                         const std::vector<LabelledOccurrence>& occurrences) {
  if (occurrences.empty()) return std::nullopt;
  const std::string first = comparable(occurrences.front().value);
  if (std::all_of(occurrences.begin(), occurrences.end(),
                  [&](const LabelledOccurrence& o) { return comparable(o.value) == first; })) {
    return occurrences.front().value;
  }
  if (!reads_as_an_employment_record(lower_case(t))) return std::nullopt;
  return latest_record_value(t, occurrences);
}

}  // namespace vellumark
