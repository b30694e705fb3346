#include "ocr/current_job.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/labelled_values.h"
#include "ocr/layout_lines.h"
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

// True when the line `line` names an employer by one of `labels` followed by ':'.
bool names_an_employer(std::string_view line, std::span<const std::string_view> labels) {
  return std::any_of(labels.begin(), labels.end(), [&](std::string_view label) {
    const auto place = find_label_place(line, label);
    if (!place) return false;
    const std::size_t after = run_end_from(line, place->end, is_unicode_space);
    return after < line.size() && line[after] == ':';
  });
}

// A record ends before a line naming an employer that follows its event ("3) 02.06.2020 ПРИЕМ.
// Должность: водитель" / "Работодатель: АО ...", or "Мероприятие: ПЕРЕВОД" / ... / "Работодатель:
// ..."): an extract lists each employer before the records of its jobs, and that name is the next
// records' employer. An employer named between a record's date and its event is the record's own
// ("1. Дата: 01.02.2014" / "Работодатель: ООО «Ладога»" / "Принята. Должность: бухгалтер").
void end_before_employer_lines(std::string_view t, DatedPart& part,
                               std::span<const std::string_view> employer_labels) {
  bool told = false;
  for (std::size_t begin = part.begin; begin < part.end;) {
    const std::size_t end = std::min(t.find('\n', begin), part.end);
    const std::string_view line = t.substr(begin, end - begin);
    if (told && begin > part.begin && names_an_employer(line, employer_labels)) {
      part.end = begin;
      return;
    }
    told = told || holds_word_starting_with(lower_case(line), kEventStems);
    begin = end + 1;
  }
}

std::vector<DatedPart> dated_parts(std::string_view t,
                                   std::span<const std::string_view> employer_labels) {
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
    end_before_employer_lines(t, part, employer_labels);
    const std::string lower = lower_case(t.substr(part.begin, part.end - part.begin));
    part.tells_event = holds_word_starting_with(lower, kEventStems);
    part.dismissal =
        holds_word_starting_with(lower, kDismissalStems) || holds_any_word(lower, kDismissalWords);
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
  std::vector<const DatedPart*> in_order;     // every record, in the text's order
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

// What a latest record that names no position keeps: the position the last record before it
// gave, back to a dismissal (a job that ended).
std::optional<std::string> kept_position(std::string_view t, const RecordsRead& read,
                                         std::span<const std::string_view> labels) {
  for (const DatedPart* record : read.earlier) {
    if (record->dismissal) break;
    bool none = false;
    auto value = value_in_part(t, *record, labels, ValueReach::record_job, none);
    if (!none) return value;
  }
  return std::nullopt;
}

// What a latest record `latest` that names no employer keeps: the employer last named before it
// in the text, in an earlier record or on a line of its own (an extract names each employer
// before its records, and the one that issued it before them all), but not before a dismissal
// (a job that ended).
std::optional<std::string> kept_employer(std::string_view t, const RecordsRead& read,
                                         const DatedPart& latest,
                                         std::span<const std::string_view> labels) {
  std::size_t from = 0;
  for (const DatedPart* record : read.in_order) {
    if (record->begin >= latest.begin) break;
    if (record->dismissal) from = record->end;
  }
  if (from >= latest.begin) return std::nullopt;
  std::vector<PlaceValue> values =
      labelled_values(t.substr(from, latest.begin - from), labels, ValueReach::record_organisation);
  if (values.empty()) return std::nullopt;
  return std::move(values.back());
}

// What one label of the job (`labels`, read as far as `reach`) is in the latest records: the
// value each one's places agree on, else what it keeps (kept_value()); nullopt when a record's
// places differ, when the records of the latest date differ, or when a later part gives a value.
std::optional<std::string> value_of_latest(std::string_view t, const RecordsRead& read,
                                           std::span<const std::string_view> labels,
                                           ValueReach reach, bool employer) {
  for (const DatedPart* part : read.later_parts) {
    if (!labelled_values(part_text(t, *part), labels, reach).empty()) return std::nullopt;
  }
  std::optional<std::string> chosen;
  for (const DatedPart* record : read.latest) {
    bool none = false;
    auto value = value_in_part(t, *record, labels, reach, none);
    if (none) {
      value = employer ? kept_employer(t, read, *record, labels) : kept_position(t, read, labels);
    }
    if (!value || (chosen && !same_value(*chosen, *value))) return std::nullopt;
    if (!chosen) chosen = std::move(value);
  }
  return chosen;
}

// The job the latest record of the employment record `t` tells; its employer by one of
// `employer_labels`.
CurrentJob job_of_employment_record(std::string_view t,
                                    std::span<const std::string_view> employer_labels) {
  const std::vector<DatedPart> parts = dated_parts(t, employer_labels);
  std::vector<const DatedPart*> records;
  for (const DatedPart& part : parts) {
    if (part.tells_event) records.push_back(&part);
  }
  if (records.empty()) {
    return {agreed_value(labelled_values(t, employer_labels, ValueReach::record_organisation)),
            agreed_value(labelled_values(t, kPositionLabels, ValueReach::record_job))};
  }
  RecordsRead read;
  read.in_order = records;
  read.earlier = records;
  std::stable_sort(read.earlier.begin(), read.earlier.end(),
                   [](const DatedPart* a, const DatedPart* b) { return a->date > b->date; });
  const std::int32_t latest_date = read.earlier.front()->date;
  while (!read.earlier.empty() && read.earlier.front()->date == latest_date) {
    if (read.earlier.front()->dismissal) {
      CurrentJob ended;
      ended.ended = true;
      return ended;
    }
    read.latest.push_back(read.earlier.front());
    read.earlier.erase(read.earlier.begin());
  }
  for (const DatedPart& part : parts) {
    if (part.begin > records.back()->begin && part.date >= latest_date) {
      read.later_parts.push_back(&part);
    }
  }
  return {value_of_latest(t, read, employer_labels, ValueReach::record_organisation, true),
          value_of_latest(t, read, kPositionLabels, ValueReach::record_job, false)};
}

// The labels of an employer in an extract of employment records: the Fund's extract names the
// employer as its insurer ("Страхователь:").
constexpr std::string_view kRecordEmployerLabels[] = {"наименование страхователя", "страхователь"};

// The employer a label of kOrganisationOnlyLabels gives in `t`: the first of its places whose
// value begins with an organisation's name.
std::optional<std::string> organisation_after_a_bare_label(std::string_view t) {
  for (std::string_view label : kOrganisationOnlyLabels) {
    for (const PlaceValue& value :
         labelled_values(t, std::span(&label, 1), ValueReach::organisation)) {
      if (value && begins_with_an_organisations_name(lower_case(*value))) {
        // The name alone, without what a short form writes after it ("ООО «…», главный
        // бухгалтер").
        return std::string(before_first_comma(*value));
      }
    }
  }
  return std::nullopt;
}

// `employer` with its organisation's form written in Cyrillic letters where a scan read it in
// Latin ones or in zeros ("OOO «Клауд Софт»", "000 «Вектор»" for "ООО ...").
std::string with_its_form_in_cyrillic(const std::string& employer) {
  const std::size_t end = run_end_from(employer, 0, [](char32_t c) {
    return c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || c == '0');
  });
  if (end == 0 || end > 4 || (end < employer.size() && employer[end] != ' ')) return employer;
  const std::string form = in_cyrillic_letters(lower_case(employer.substr(0, end)));
  if (!begins_with_an_organisations_name(form)) return employer;
  // Forms are written in capitals.
  std::string upper;
  for (std::size_t pos = 0; pos < form.size();) {
    const std::size_t start = pos;
    const char32_t c = next_char(form, pos);
    if (c >= 0x0430 && c <= 0x044F) {
      append_utf8(upper, c - 0x20);
    } else {
      upper.append(form, start, pos - start);
    }
  }
  return upper + employer.substr(end);
}

}  // namespace

CurrentJob find_current_job(std::string_view t, bool name_labels_employer) {
  std::vector<std::string_view> labels(std::begin(kEmployerLabels), std::end(kEmployerLabels));
  if (name_labels_employer) {
    labels.insert(labels.end(), std::begin(kEmployerNameLabels), std::end(kEmployerNameLabels));
  }
  CurrentJob job;
  if (reads_as_an_employment_record(lower_case(t))) {
    labels.insert(labels.end(), std::begin(kRecordEmployerLabels), std::end(kRecordEmployerLabels));
    job = job_of_employment_record(t, labels);
  } else {
    job = {labelled_value(t, labels, ValueReach::organisation),
           labelled_value(t, kPositionLabels, ValueReach::line)};
  }
  if (!job.employer && !job.ended) job.employer = organisation_after_a_bare_label(t);
  if (job.employer) job.employer = with_its_form_in_cyrillic(*job.employer);
  return job;
}

}  // namespace vellumark
