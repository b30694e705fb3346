#include "ocr/current_job.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/labelled_values.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// The wordings by which a text reads as an employment record.
constexpr std::string_view kEmploymentRecordWordings[] = {"сведения о трудовой деятельности",
                                                          "трудовая книжка",
                                                          "трудовой книжки",
                                                          "стд-р",
                                                          "стд-пфр",
                                                          "стд-сфр"};

// The beginnings of the words by which a record tells its event: a reception, a transfer, an
// appointment, a renaming or a dismissal.
constexpr std::string_view kEventStems[] = {
    "принят",    "прием",      "приём",      "перевед",    "перевод",   "назначен", "уволен",
    "увольнени", "переименов", "расторгнут", "расторжени", "прекращен", "прекращён"};

// A dismissal: "уволен(а)", and as the electronic record and the newer work books write it,
// "Увольнение", "Трудовой договор расторгнут", "Расторжение трудового договора", "Действие
// трудового договора прекращено". The heading's "увольнении" and "прекращения" are none.
constexpr std::string_view kDismissalStems[] = {"уволен", "расторгнут", "расторжени"};
constexpr std::string_view kDismissalWords[] = {"увольнение", "прекращен", "прекращён",
                                                "прекращено"};

// The most digits of a record's number.
constexpr std::size_t kLongestRecordNumber = 3;

bool reads_as_an_employment_record(std::string_view lower) {
  return std::any_of(
      std::begin(kEmploymentRecordWordings), std::end(kEmploymentRecordWordings),
      [&](std::string_view wording) { return lower.find(wording) != std::string_view::npos; });
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The date written in digits with a four-digit year at byte `i` of `line`, as YYYYMMDD; nullopt
// when none stands there.
std::optional<std::int32_t> date_at(std::string_view line, std::size_t i) {
  if (numeric_date_at(line, i) != 10 || digit_at(line, i + 10)) return std::nullopt;
  const std::string_view d = line.substr(i, 10);
  const bool year_first = d[4] == '-';
  const int year = number(year_first ? d.substr(0, 4) : d.substr(6, 4));
  const int month = number(d.substr(year_first ? 5 : 3, 2));
  const int day = number(year_first ? d.substr(8, 2) : d.substr(0, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return year * 10'000 + month * 100 + day;
}

bool is_space_or_rule(char32_t c) { return is_unicode_space(c) || c == '|'; }

bool is_date_label_gap(char32_t c) {
  return is_unicode_space(c) || c == ':' || c == '-' || c == 0x2014;
}

// The date `line` begins with as a record's ("1. Дата: 01.02.2020", "| 2 | 01.03.2022 | ...",
// "01.03.2022 Переведена"): after white space and rules, the record's number ("№ 2", "2.", "2)")
// and a "Дата" label, where they stand. nullopt for any other line ("Дата выдачи 10.12.2026",
// "Соколова Анна Андреевна, 12.05.1990", "Основание: Приказ от 01.02.2020").
std::optional<std::int32_t> record_date(std::string_view line) {
  std::size_t pos = run_end_from(line, 0, is_space_or_rule);
  if (auto date = date_at(line, pos)) return date;
  if (line.substr(pos).starts_with("№")) pos = run_end_from(line, pos + 3, is_unicode_space);
  const std::size_t digits_end = run_end_from(
      line, pos, [](char32_t c) { return c < 0x80 && is_ascii_digit(static_cast<char>(c)); });
  if (digits_end > pos && digits_end - pos <= kLongestRecordNumber) {
    pos = digits_end;
    if (pos < line.size() && (line[pos] == '.' || line[pos] == ')')) ++pos;
    const std::size_t gap_end = run_end_from(line, pos, is_space_or_rule);
    if (gap_end == pos) return std::nullopt;
    pos = gap_end;
  }
  const std::string_view word = leading_word(line.substr(pos));
  if (!word.empty() && lower_case(word) == "дата") {
    pos = run_end_from(line, pos + word.size(), is_date_label_gap);
  }
  return date_at(line, pos);
}

// A part of an employment record that begins with a record's dated line and runs to the next.
struct DatedPart {
  std::size_t begin = 0;     // the byte its dated line begins at
  std::size_t end = 0;       // the byte the next part begins at, or the text's end
  std::int32_t date = 0;     // YYYYMMDD
  bool tells_event = false;  // a record: a reception, transfer, appointment, renaming or dismissal
  bool dismissal = false;
};

bool holds_word_start(std::string_view lower, std::span<const std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(), [&](std::string_view stem) {
    return find_word_start(lower, stem).has_value();
  });
}

bool holds_word(std::string_view lower, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return find_word(lower, word).has_value(); });
}

std::vector<DatedPart> dated_parts(std::string_view t) {
  std::vector<DatedPart> parts;
  for (std::size_t begin = 0; begin < t.size();) {
    const std::size_t end = std::min(t.find('\n', begin), t.size());
    if (auto date = record_date(t.substr(begin, end - begin))) {
      if (!parts.empty()) parts.back().end = begin;
      parts.push_back({begin, t.size(), *date});
    }
    begin = end + 1;
  }
  for (DatedPart& part : parts) {
    const std::string lower = lower_case(t.substr(part.begin, part.end - part.begin));
    part.tells_event = holds_word_start(lower, kEventStems);
    part.dismissal = holds_word_start(lower, kDismissalStems) || holds_word(lower, kDismissalWords);
  }
  return parts;
}

std::string_view part_text(std::string_view t, const DatedPart& part) {
  return t.substr(part.begin, part.end - part.begin);
}

// An employment record's records as its latest record is read.
struct RecordsRead {
  std::vector<const DatedPart*> latest;       // the records of the latest date, none a dismissal
  std::vector<const DatedPart*> earlier;      // the other records, the latest date first
  std::vector<const DatedPart*> later_parts;  // dated parts after every record that tell no event
  std::string_view before_records;            // the text before its first record
};

// The value the places of `labels` in `part` agree on; nullopt when they differ, and `none` when
// the part gives none.
std::optional<std::string> value_in_part(std::string_view t, const DatedPart& part,
                                         std::span<const std::string_view> labels, ValueReach reach,
                                         bool& none) {
  const std::vector<PlaceValue> values = labelled_values(part_text(t, part), labels, reach);
  none = values.empty();
  return agreed_value(values);
}

// What a latest record that names no value of `labels` keeps: the value the last record before
// it gave, back to a dismissal (a job that ended); past every record, the one the text names
// before its records when `from_before_records` (the employer that issued it).
std::optional<std::string> kept_value(std::string_view t, const RecordsRead& read,
                                      std::span<const std::string_view> labels, ValueReach reach,
                                      bool from_before_records) {
  for (const DatedPart* record : read.earlier) {
    if (record->dismissal) break;
    bool none = false;
    auto value = value_in_part(t, *record, labels, reach, none);
    if (!none) return value;
  }
  if (!from_before_records) return std::nullopt;
  return labelled_value(read.before_records, labels, reach);
}

// What one label of the job (`labels`, read as far as `reach`) is in the latest records: the
// value each one's places agree on, else what it keeps (kept_value()); nullopt when a record's
// places differ, when the records of the latest date differ, or when a later part gives a value.
std::optional<std::string> value_of_latest(std::string_view t, const RecordsRead& read,
                                           std::span<const std::string_view> labels,
                                           ValueReach reach, bool from_before_records) {
  for (const DatedPart* part : read.later_parts) {
    if (!labelled_values(part_text(t, *part), labels, reach).empty()) return std::nullopt;
  }
  std::optional<std::string> chosen;
  for (const DatedPart* record : read.latest) {
    bool none = false;
    auto value = value_in_part(t, *record, labels, reach, none);
    if (none) value = kept_value(t, read, labels, reach, from_before_records);
    if (!value || (chosen && !same_value(*chosen, *value))) return std::nullopt;
    if (!chosen) chosen = std::move(value);
  }
  return chosen;
}

// The job the latest record of the employment record `t` tells.
CurrentJob job_of_employment_record(std::string_view t) {
  const std::vector<DatedPart> parts = dated_parts(t);
  std::vector<const DatedPart*> records;
  for (const DatedPart& part : parts) {
    if (part.tells_event) records.push_back(&part);
  }
  if (records.empty()) {
    return {agreed_value(labelled_values(t, kEmployerLabels, ValueReach::record_organisation)),
            agreed_value(labelled_values(t, kPositionLabels, ValueReach::record_job))};
  }
  RecordsRead read;
  read.earlier = records;
  std::stable_sort(read.earlier.begin(), read.earlier.end(),
                   [](const DatedPart* a, const DatedPart* b) { return a->date > b->date; });
  const std::int32_t latest_date = read.earlier.front()->date;
  while (!read.earlier.empty() && read.earlier.front()->date == latest_date) {
    if (read.earlier.front()->dismissal) return {};
    read.latest.push_back(read.earlier.front());
    read.earlier.erase(read.earlier.begin());
  }
  for (const DatedPart& part : parts) {
    if (part.begin > records.back()->begin && part.date >= latest_date) {
      read.later_parts.push_back(&part);
    }
  }
  read.before_records = t.substr(0, records.front()->begin);
  return {value_of_latest(t, read, kEmployerLabels, ValueReach::record_organisation, true),
          value_of_latest(t, read, kPositionLabels, ValueReach::record_job, false)};
}

}  // namespace

CurrentJob find_current_job(std::string_view t) {
  if (reads_as_an_employment_record(lower_case(t))) return job_of_employment_record(t);
  return {labelled_value(t, kEmployerLabels, ValueReach::organisation),
          labelled_value(t, kPositionLabels, ValueReach::line)};
}

}  // namespace vellumark
