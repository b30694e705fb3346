#pragma once
// Which lines of a recognised text stand in the borrower's place. A form gives values of several
// people: the borrower's own, a spouse's, a co-borrower's, a guarantor's, a contact person's, a
// previous job's, the signer's of a certificate, and above a document's title the issuer's
// letterhead. A value standing in another's place goes into the bank's forms as the borrower's
// unless the broker catches it, so the card's job, income and contacts are read only from the
// borrower's lines.

#include <string>
#include <string_view>

namespace vellumark {

// `text` (valid UTF-8) with every line that is not the borrower's blanked: each of its bytes but
// the line break made a blank, so positions stay those of `text`. Blanked:
// - the letterhead: the lines above a document's title ("СПРАВКА ...", "АНКЕТА ...", "Сведения о
//   трудовой деятельности", ...) when the title stands among the text's first lines;
// - a line whose label (its text before its first ':') names another person: a spouse in any
//   spelling ("супруга(-и)", "супруги (супруга)"), a co-borrower, a guarantor, a contact person, a
//   relative, a previous job, the signer ("лица, подписавшего справку") or the head
//   ("руководителя");
// - another person's section: from a heading line (no value after a ':', not a line to fill in)
//   that names another person, or names the borrower and another at once, up to the next heading
//   that names the borrower ("Сведения о занятости заемщика") or opens a section of its own
//   ("Сведения о доходах", "Раздел 3"), or a label that names the borrower ("Место работы
//   заемщика:").
std::string borrowers_lines(std::string_view text);

// True when the lower-case `words` name the borrower as the one a label or a section is about:
// "заемщик" ("заёмщика"), "клиент", "заявитель", "работник", "сотрудник" in any form.
bool names_the_borrower(std::string_view words);

}  // namespace vellumark
