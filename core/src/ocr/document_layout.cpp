#include "ocr/document_layout.h"

#include <algorithm>
#include <span>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// The most lines that go on with a title ("СПРАВКА" / "О ДОХОДАХ И СУММАХ НАЛОГА" / "ФИЗИЧЕСКОГО
// ЛИЦА" / "за 2025 год").
constexpr int kMostTitleLines = 4;

bool mentions(std::string_view lower, std::string_view part) {
  return lower.find(part) != std::string_view::npos;
}

DocumentKind kind_of_one_title(std::string_view title) {
  if (mentions(title, "3-ндфл") || mentions(title, "декларац"))
    return DocumentKind::tax_declaration;
  if (mentions(title, "2-ндфл") || mentions(title, "о доходах и суммах налога") ||
      mentions(title, "о доходах физического лица")) {
    return DocumentKind::income_tax_certificate;
  }
  if (mentions(title, "трудовой деятельности") || mentions(title, "стд-")) {
    return DocumentKind::employment_record;
  }
  if (mentions(title, "трудов") && mentions(title, "книжк")) return DocumentKind::work_book;
  if (title.starts_with("выписка") || mentions(title, "движени")) {
    for (std::string_view account : {"счет", "счёт", "карт", "вклад", "движени"}) {
      if (mentions(title, account)) return DocumentKind::bank_statement;
    }
    return DocumentKind::other;
  }
  for (std::string_view form : {"анкета", "заявлени", "заявка"}) {
    if (title.starts_with(form)) return DocumentKind::questionnaire;
  }
  if (title.starts_with("справка")) return DocumentKind::work_certificate;
  // A passport for travel abroad ("ПАСПОРТ PASSPORT", "заграничный") is not the card's passport.
  if (mentions(title, "passport") || mentions(title, "заграничн")) {
    return DocumentKind::identity_paper;
  }
  if (title.starts_with("паспорт")) return DocumentKind::passport;
  for (std::string_view paper : {"свидетельство", "военный билет", "удостоверение"}) {
    if (title.starts_with(paper)) return DocumentKind::identity_paper;
  }
  return DocumentKind::other;
}

// The kind of document a title (its lines joined, lower-case) names; of its Russian half where it
// is printed in two languages ("mortgage loan application / заявление на ипотечный кредит").
DocumentKind kind_of_title(std::string_view title) {
  const DocumentKind kind = kind_of_one_title(title);
  const std::size_t slash = title.find(" / ");
  if (kind != DocumentKind::other || slash == std::string_view::npos) return kind;
  return kind_of_one_title(trim_unicode_space(title.substr(slash + 3)));
}

// The kind of a text without a title, by the words only its kind prints.
DocumentKind kind_without_title(std::string_view lower) {
  if (mentions(lower, "стд-р") || mentions(lower, "стд-пфр") || mentions(lower, "стд-сфр") ||
      mentions(lower, "сведения о трудовой деятельности")) {
    return DocumentKind::employment_record;
  }
  if (mentions(lower, "трудовая книжка") || mentions(lower, "трудовой книжки")) {
    return DocumentKind::work_book;
  }
  // A passport's marks in a text that asks for no job's values: a form names the passport too.
  const bool passport_marks = mentions(lower, "паспорт гражданина") ||
                              mentions(lower, "код подразделения") || mentions(lower, "p<rus") ||
                              mentions(lower, "pnrus");
  const bool job_fields = mentions(lower, "место работы") || mentions(lower, "должность") ||
                          mentions(lower, "работодател") || mentions(lower, "доход");
  if (passport_marks && !job_fields) return DocumentKind::passport;
  return DocumentKind::other;
}

// True for the kinds an organisation issues on its own paper, with its letterhead above the title.
bool has_a_letterhead(DocumentKind kind) {
  // A tax declaration is the declarant's own form: its head is the declarant's ИНН.
  return kind != DocumentKind::passport && kind != DocumentKind::other &&
         kind != DocumentKind::tax_declaration;
}

// Whoever the form is for ("Сведения о клиенте"): the holder on every form.
constexpr PersonRoles kApplicant = {PersonRole::applicant};

// The people a form is about, by its title: the borrower, unless the title names only a
// co-borrower's or a guarantor's form; a title naming several ("АНКЕТА ЗАЕМЩИКА / СОЗАЕМЩИКА")
// is any of them's, the form of whoever fills it in. A spouse's form is still read for the
// borrower: its spouse's labels are the spouse's.
PersonRoles holders_of_title(PersonRoles named) {
  PersonRoles holders = {PersonRole::borrower};
  holders.add(kApplicant);
  const bool borrower = named.has(PersonRole::borrower);
  if (named.has(PersonRole::co_borrower)) {
    if (!borrower) holders = kApplicant;
    holders.add(PersonRole::co_borrower);
  }
  if (named.has(PersonRole::guarantor) &&
      (borrower || holders.has(PersonRole::co_borrower) || !named.has(PersonRole::co_borrower))) {
    if (!borrower && !named.has(PersonRole::co_borrower)) holders = kApplicant;
    holders.add(PersonRole::guarantor);
  }
  return holders;
}

// The ticks a form's boxes are marked with, as recognition reads them.
constexpr std::string_view kTicks[] = {"[x]", "[х]", "[v]", "[✓]", "[✔]", "[+]", "(x)",
                                       "(х)", "☒",   "☑",   "✓",   "✔",   "■"};

// The role that a line offering several ticks as the form's person ("[X] заемщик [ ] созаемщик
// [ ] поручитель", "Анкета заполняется: [V] заемщиком"); none when the line offers no choice of
// roles or ticks none or several.
PersonRoles ticked_role(std::string_view lower) {
  if (lower.find("созаем") == std::string_view::npos &&
      lower.find("поручит") == std::string_view::npos) {
    return {};
  }
  PersonRoles ticked;
  int ticks = 0;
  for_each_word(lower, [&](std::string_view word) {
    const PersonRoles roles = roles_named(word, false);
    const std::string_view before =
        trim_unicode_space(lower.substr(0, static_cast<std::size_t>(word.data() - lower.data())));
    if (!roles.empty() &&
        std::any_of(std::begin(kTicks), std::end(kTicks),
                    [&](std::string_view tick) { return before.ends_with(tick); })) {
      ticked = roles;
      ++ticks;
    }
    return false;
  });
  return ticks == 1 ? ticked : PersonRoles{};
}

// The words of a label that introduce a person by their name ("Созаемщик: Соколова А.А.",
// "Сведения о супруге: ...", "ФИО супруги: ..."): besides the role's own word only these.
constexpr std::string_view kIntroducingWords[] = {
    "фио", "ф", "и", "о", "об", "сведения", "данные", "информация", "лицо", "контактное", "лица"};

// True when `line`, a line whose label names another person, introduces that person by a name:
// the lines after it that give a person's values are that person's.
bool introduces_a_person(const LayoutLine& line) {
  if (!line.valued) return false;
  bool only_role_words = true;
  for_each_word(line.label, [&](std::string_view word) {
    only_role_words = equals_any(word, kIntroducingWords) || !roles_named(word, true).empty();
    return !only_role_words;
  });
  if (!only_role_words) return false;
  // The value begins with the person's name: a word, no number or address.
  const std::size_t colon = line.lower.find(':');
  std::string_view value = trim_unicode_space(std::string_view(line.lower).substr(colon + 1));
  // Past a list's number ("1.1 Захарченко Людмила Ивановна, ...").
  value = value.substr(run_end_from(value, 0, [](char32_t c) {
    return c == '.' || c == ')' || is_unicode_space(c) || (c < 0x80 && is_ascii_digit(char(c)));
  }));
  std::size_t first = 0;
  return !value.empty() && value.find('@') == std::string_view::npos &&
         is_alphabetic(next_char(value, first));
}

// `lower` without its digits and white space, to know a line printed again with other numbers.
std::string without_numbers(std::string_view lower) {
  std::string out;
  for (char c : lower) {
    if (!is_ascii_digit(c) && c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

// The endings of a title's line that runs on into the next: a comma, a participle or an adjective
// waiting for its noun, a preposition ("... ПРЕДОСТАВЛЯЕМЫЕ" / "РАБОТНИКУ РАБОТОДАТЕЛЕМ").
constexpr std::string_view kRunningOnEndings[] = {"ые",  "ие",  "ый", "ий", "ая", "ое",
                                                  "ого", "ому", "ых", "их", "ей"};
constexpr std::string_view kPrepositionsBeforeANoun[] = {"о",   "об", "по", "на", "за",
                                                         "для", "в",  "к",  "от", "из"};

bool runs_on(std::string_view lower) {
  if (lower.ends_with(',')) return true;
  const std::size_t start = run_start_before(lower, lower.size(), is_alphabetic);
  const std::string_view last = lower.substr(start);
  if (last.empty()) return false;
  return equals_any(last, kPrepositionsBeforeANoun) ||
         std::any_of(std::begin(kRunningOnEndings), std::end(kRunningOnEndings),
                     [&](std::string_view ending) { return last.ends_with(ending); });
}

// True when `line` goes on with `above`, a line that ends with a comma or a word broken by a
// hyphen, and is no field of its own (no ':').
bool wraps(const LayoutLine& above, const LayoutLine& line) {
  if (line.colon) return false;
  return above.lower.ends_with(',') || ends_in_a_broken_word(above.lower);
}

// The holder's roles as a form names them in the nominative, heading the holder's own column or
// section ("ЗАЕМЩИК | СУПРУГ(А) ЗАЕМЩИКА").
constexpr std::string_view kNominativeRoles[] = {"заемщик",   "заёмщик",   "клиент",    "заявитель",
                                                 "созаемщик", "созаёмщик", "поручитель"};

// True when the heading `lower` begins with one of the holder's roles in the nominative: the
// holder's section, or the holder's column before another's, whatever else it names.
bool heads_the_holders_column(std::string_view lower, PersonRoles holders) {
  const std::string_view first = leading_word(lower);
  if (!equals_any(first, kNominativeRoles)) return false;
  return roles_named(first, false).intersects(holders);
}

// A section opened by a heading.
struct Section {
  int rank = 0;
  LineOwner owner = LineOwner::holder;
  bool another_job = false;  // another job's: its lines end where the job's labels end
};

class LayoutReader {
 public:
  explicit LayoutReader(DocumentLayout& layout) : layout_(layout) {}

  void read(std::string_view text) {
    const std::vector<LayoutLine>& lines = layout_.lines;
    layout_.owners.assign(lines.size(), LineOwner::holder);
    layout_.below_a_job_label.assign(lines.size(), false);
    const std::optional<std::size_t> first_title = find_title(0, false);
    if (!first_title) {
      layout_.kind = kind_without_title(lower_case(text));
      walk(0, lines.size());
      return;
    }
    std::size_t title_end = 0;
    const std::string title = title_text(*first_title, title_end);
    layout_.kind = kind_of_title(title);
    layout_.title = title;
    holders_ = holders_of_title(roles_named(title, false));
    // A form for several people says by a tick whose it is ("Статус анкеты: [X] заемщик [ ]
    // созаемщик [ ] поручитель").
    for (std::size_t i = title_end; i < lines.size(); ++i) {
      const PersonRoles ticked = ticked_role(lines[i].lower);
      if (!ticked.empty()) {
        holders_ = ticked;
        holders_.add(kApplicant);
        break;
      }
    }
    // Above the title of a document with no letterhead (a passport's pages, a certificate) stand
    // its own lines, read as the rest.
    if (has_a_letterhead(layout_.kind)) {
      read_letterhead(*first_title);
    } else if (*first_title > 0) {
      walk(0, *first_title);
    }
    std::size_t begin = *first_title;
    for (;;) {
      const std::string part_title = begin == *first_title ? title : title_text(begin, title_end);
      auto next = find_title(title_end, true);
      const std::size_t end = next.value_or(lines.size());
      layout_.parts.push_back(
          {begin, end, kind_of_title(part_title), year_named(part_title).value_or(0)});
      walk(title_end, end);
      if (!next) break;
      begin = *next;
    }
  }

 private:
  // The index of the first title at or after line `from`; a later document's title is printed in
  // capitals, a mixed-case line further down being a sentence or a heading of the same document.
  std::optional<std::size_t> find_title(std::size_t from, bool later) const {
    for (std::size_t i = from; i < layout_.lines.size(); ++i) {
      const LayoutLine& line = layout_.lines[i];
      if (line.title && (!later || line.capitals)) return i;
    }
    return std::nullopt;
  }

  // The title at line `first` with the lines that go on with it, joined; `end` is set past them.
  std::string title_text(std::size_t first, std::size_t& end) const {
    std::string title = layout_.lines[first].lower;
    end = first + 1;
    for (int more = 1; more < kMostTitleLines && end < layout_.lines.size(); ++more) {
      const LayoutLine& line = layout_.lines[end];
      if (line.blank || line.title || line.valued) break;
      if (!line.title_continues && !runs_on(layout_.lines[end - 1].lower)) break;
      title += " " + line.lower;
      ++end;
    }
    return title;
  }

  // The lines above the first title: the issuer's letterhead, but for the holder's own lines
  // above a form's title ("E-mail клиента: ...", "ФИО: ...").
  void read_letterhead(std::size_t title) {
    for (std::size_t i = 0; i < title; ++i) {
      const LayoutLine& line = layout_.lines[i];
      const bool holders = line.label_roles.intersects(holders_) || line.personal_data;
      layout_.owners[i] = holders ? LineOwner::holder : LineOwner::issuer;
      if (!holders && !line.blank) letterhead_.push_back(without_numbers(line.lower));
    }
  }

  // True when `line` repeats a line of the letterhead, its numbers aside ("Страница 2 из 4").
  bool in_letterhead(const LayoutLine& line) const {
    if (letterhead_.empty() || line.blank) return false;
    const std::string bare = without_numbers(line.lower);
    return std::find(letterhead_.begin(), letterhead_.end(), bare) != letterhead_.end();
  }

  int rank_of(HeadingKind kind) {
    auto at = std::find(ranks_.begin(), ranks_.end(), kind);
    if (at == ranks_.end()) {
      ranks_.push_back(kind);
      return static_cast<int>(ranks_.size()) - 1;
    }
    return static_cast<int>(at - ranks_.begin());
  }

  LineOwner section_owner() const {
    return sections_.empty() ? LineOwner::holder : sections_.back().owner;
  }

  PersonRoles others() const { return kPeopleRoles.without(holders_); }

  void open_section(const LayoutLine& line, std::size_t i) {
    const int rank = rank_of(line.heading);
    while (!sections_.empty() && sections_.back().rank >= rank) sections_.pop_back();
    Section section{rank, section_owner(), false};
    const PersonRoles roles = line.label_roles;
    if (line.issuer_label) {
      section.owner = LineOwner::issuer;
    } else if (heads_the_holders_column(line.lower, holders_)) {
      section.owner = LineOwner::holder;
    } else if (roles.intersects(others())) {
      section.owner = LineOwner::other;
    } else if (roles.intersects(kNotCurrentRoles)) {
      section.owner = LineOwner::other;
      section.another_job = true;
    } else if (line.names_organisation) {
      section.owner = LineOwner::organisation;
      layout_.employer_section = true;
    } else if (roles.intersects(holders_)) {
      section.owner = LineOwner::holder;
    }
    sections_.push_back(section);
    layout_.owners[i] =
        section.owner == LineOwner::organisation ? LineOwner::holder : section.owner;
  }

  // The owner of a line that is neither a heading nor the issuer's.
  LineOwner owner_of(const LayoutLine& line) {
    // A numbered item of a section's own rank ("2.5. Количество детей: 2" after "2.4. Сведения о
    // супруге:") ends that section as its next heading would.
    if (line.numbering.style != HeadingStyle::none) {
      const auto rank = std::find(ranks_.begin(), ranks_.end(), line.numbering);
      if (rank != ranks_.end()) {
        const int r = static_cast<int>(rank - ranks_.begin());
        while (!sections_.empty() && sections_.back().rank >= r) sections_.pop_back();
        person_block_ = false;
      }
    }
    // Another job's section ends with its job's labels.
    while (!sections_.empty() && sections_.back().another_job && line.valued && !line.job_label) {
      sections_.pop_back();
    }
    const PersonRoles roles = line.label_roles;
    const bool names_others = roles.intersects(others()) || roles.intersects(kNotCurrentRoles);
    const bool names_holder = roles.intersects(holders_);
    if (person_block_) {
      if (names_holder || names_others || !line.person_field) {
        person_block_ = false;
      } else {
        return LineOwner::other;
      }
    }
    if (names_others) {
      if (roles.intersects(others()) && introduces_a_person(line)) person_block_ = true;
      return LineOwner::other;
    }
    // A person listed after the first: that person's values follow.
    if (line.second_person && !line.valued) {
      person_block_ = true;
      return LineOwner::other;
    }
    if (names_holder) return LineOwner::holder;
    const LineOwner owner = section_owner();
    if (owner == LineOwner::holder && line.organisation) return LineOwner::organisation;
    // An organisation has no name, birth or СНИЛС of a person's: such a line among its details
    // (columns read across) is the holder's.
    if (owner == LineOwner::organisation && line.personal_data) return LineOwner::holder;
    return owner;
  }

  void walk(std::size_t begin, std::size_t end) {
    sections_.clear();
    ranks_.clear();
    person_block_ = false;
    bool footer = false;
    bool issuer_run = false;
    bool agent = false;
    bool stamp = false;
    std::optional<std::size_t> previous;  // the last line read that is no blank
    for (std::size_t i = begin; i < end; ++i) {
      const LayoutLine& line = layout_.lines[i];
      LineOwner& owner = layout_.owners[i];
      if (line.blank) {
        owner = footer || stamp ? LineOwner::issuer : section_owner();
        continue;
      }
      // A passport's registration stamp runs up to the passport's own page.
      if (layout_.kind == DocumentKind::passport) {
        stamp = (stamp || line.registration_stamp) && !line.passport_page_label;
        if (stamp) {
          owner = LineOwner::issuer;
          continue;
        }
      }
      // The tax agent's details follow its name up to the next section.
      agent = (agent || line.names_tax_agent) && line.heading.style == HeadingStyle::none;
      if (agent) {
        owner = LineOwner::organisation;
        continue;
      }
      if (footer && line.footer_like) {
        owner = LineOwner::issuer;
        continue;
      }
      footer = false;
      if (line.signature) {
        footer = true;
        owner = LineOwner::issuer;
        continue;
      }
      // A section headed for the issuer's staff ("ДЛЯ ЗАПОЛНЕНИЯ СОТРУДНИКОМ БАНКА") is theirs.
      if (line.issuer_label && line.heading.style != HeadingStyle::none) {
        person_block_ = false;
        open_section(line, i);
        previous = i;
        continue;
      }
      // The letterhead printed again at a page's head is the issuer's wherever it stands, and an
      // organisation's name on a line of its own goes on with its address and contacts ("ПАО
      // «Банк»" / "150003, г. Ярославль, ..." / "Тел. ...").
      if (line.issuer_label || (issuer_run && (line.contact_only || line.address_like)) ||
          in_letterhead(line)) {
        issuer_run = true;
        owner = LineOwner::issuer;
        continue;
      }
      issuer_run = line.organisation && !line.valued;
      if (line.heading.style != HeadingStyle::none) {
        person_block_ = false;
        open_section(line, i);
        previous = i;
        continue;
      }
      // A line wrapped onto the next goes on being its first line's ("…, г. Мичуринск," /
      // "Российская Федерация, СНИЛС …").
      owner = previous && wraps(layout_.lines[*previous], line) ? layout_.owners[*previous]
                                                                : owner_of(line);
      if (previous) {
        const LayoutLine& above = layout_.lines[*previous];
        layout_.below_a_job_label[i] = above.job_label && !above.valued && !line.colon;
      }
      previous = i;
    }
  }

  DocumentLayout& layout_;
  std::vector<std::string> letterhead_;  // its lines' texts without numbers
  PersonRoles holders_ = {PersonRole::borrower, PersonRole::applicant};
  std::vector<HeadingKind> ranks_;
  std::vector<Section> sections_;
  // While set, the lines after a person introduced by name are that person's as long as they
  // give a person's values.
  bool person_block_ = false;
};

void blank_line(std::string& text, const LayoutLine& line) {
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(line.begin),
            text.begin() + static_cast<std::ptrdiff_t>(line.end), ' ');
}

// The part of the latest year among the layout's income certificates, when it holds several;
// nullopt when their years cannot tell it. `all` when it holds fewer than two.
std::optional<const DocumentPart*> latest_certificate(const DocumentLayout& layout) {
  std::vector<const DocumentPart*> certificates;
  for (const DocumentPart& part : layout.parts) {
    if (part.kind == DocumentKind::income_tax_certificate) certificates.push_back(&part);
  }
  if (certificates.size() < 2) return nullptr;
  const DocumentPart* latest = certificates.front();
  int repeats = 0;
  for (const DocumentPart* part : certificates) {
    if (part->year == 0) return std::nullopt;
    if (part->year > latest->year) {
      latest = part;
      repeats = 0;
    } else if (part != latest && part->year == latest->year) {
      ++repeats;
    }
  }
  if (repeats > 0) return std::nullopt;
  return latest;
}

}  // namespace

DocumentLayout read_document_layout(std::string_view text) {
  DocumentLayout layout;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    layout.lines.push_back(read_layout_line(text, begin, end));
    begin = end + 1;
  }
  LayoutReader(layout).read(text);
  return layout;
}

std::optional<std::string> holders_text(std::string_view text, const DocumentLayout& layout,
                                        HolderReading reading) {
  std::string out(text);
  const DocumentPart* only = nullptr;
  if (reading == HolderReading::job) {
    const auto latest = latest_certificate(layout);
    if (!latest) return std::nullopt;
    only = *latest;
  }
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const LayoutLine& line = layout.lines[i];
    const LineOwner owner = layout.owners[i];
    bool read = false;
    if (reading == HolderReading::job) {
      read = (owner == LineOwner::holder || owner == LineOwner::organisation) &&
             (only == nullptr || (i >= only->first_line && i < only->end_line));
    } else {
      // A statement's rows of operations name others' phones and accounts, none of them the
      // holder's own.
      const bool operation = layout.kind == DocumentKind::bank_statement && line.dated_row;
      read = owner == LineOwner::holder && !line.job_label && !line.organisation && !operation &&
             !layout.below_a_job_label[i];
    }
    if (!read) blank_line(out, line);
  }
  return out;
}

}  // namespace vellumark
