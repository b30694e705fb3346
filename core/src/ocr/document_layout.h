#pragma once
// A recognised text read as a careful person reads a page before reading its values: its title
// (which names the form, even when it names several people), its kind, the issuer's lines wherever
// they stand (the letterhead above the title, the signers' block, an executor's or a contact
// centre's line), and its sections as their headings show them, each the holder's, another
// person's, or an organisation's. The holder is the person the document is about: the borrower,
// or on a co-borrower's or a guarantor's own form that person. A value is the holder's only where
// it stands in the holder's lines: one standing in a spouse's, a co-borrower's, a signer's or the
// issuer's goes into a bank's forms as the holder's unless the broker catches it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/layout_lines.h"

namespace vellumark {

enum class DocumentKind : std::uint8_t {
  questionnaire,  // a bank's questionnaire or application ("АНКЕТА", "Заявление-анкета")
  work_certificate,  // a certificate from the place of work, on the employer's or a bank's form
  income_tax_certificate,  // "Справка о доходах и суммах налога физического лица" (2-НДФЛ)
  tax_declaration,         // a tax declaration (3-НДФЛ): its sums are yearly
  employment_record,  // "Сведения о трудовой деятельности" (СТД-Р, СТД-СФР)
  work_book,       // "Трудовая книжка"
  bank_statement,  // a bank's statement of an account or a card
  passport,        // the holder's passport
  // Another paper of a person's: a certificate of birth or marriage, a military ID, a foreign
  // passport, an ИНН or СНИЛС notice. It tells no job, and a foreign passport's numbers are its
  // own.
  identity_paper,
  other,  // any other document, or a text without a title
};

// Whose a line is.
enum class LineOwner : std::uint8_t {
  holder,        // the holder's own
  organisation,  // the holder's employer or tax agent: its name and details
  issuer,        // the document's issuer: letterhead, signers, executor, contact centre
  other,         // another person's, or another job's than the holder's current one
};

// What a reader of values reads.
enum class HolderReading : std::uint8_t {
  identity,  // the holder's numbers, passport, place of birth, contacts, marital status: the
             // holder's lines that speak neither of the job nor of an organisation
  job,       // the employer, the position and the income: the holder's lines and the
             // organisation's (the tax agent's name is the employer's)
};

// One document of a text, from its title to the next title: a file may hold several (income
// certificates of two years).
struct DocumentPart {
  std::size_t first_line = 0;  // the index of its title's line
  std::size_t end_line = 0;    // the index past its last line
  DocumentKind kind = DocumentKind::other;
  int year = 0;  // the year its title names ("за 2025 год"); 0 when none
};

struct DocumentLayout {
  DocumentKind kind = DocumentKind::other;  // the kind of its first document
  std::string title;                        // its first document's title, lower-cased
  std::vector<LayoutLine> lines;
  std::vector<LineOwner> owners;  // one for each line
  // For each line, whether it gives the value of a job's label on the line above it ("Рабочий
  // телефон" / "+7 (38341) 2-11-80"): the job's, never the holder's contact.
  std::vector<bool> below_a_job_label;
  std::vector<DocumentPart> parts;
  // A section of the holder's employer or tax agent is headed so ("Сведения о работодателе",
  // "Данные о налоговом агенте"): its "Наименование:" is the employer's name.
  bool employer_section = false;
};

// The layout of `text` (valid UTF-8).
DocumentLayout read_document_layout(std::string_view text);

// `text` with every line that `reading` does not read blanked: each of its bytes but the line
// break made a blank, so positions stay those of `text`. For `job`, a file of several income
// certificates is read in the latest year's alone; nullopt when the years cannot tell the latest
// one (one names none, or two name the latest).
std::optional<std::string> holders_text(std::string_view text, const DocumentLayout& layout,
                                        HolderReading reading);

}  // namespace vellumark
