#pragma once
// One line of a recognised text as a reader sees it before reading its values: whether it is a
// document's title, a section's heading (and in which style, numbered or not), a labelled value,
// a signature row, or a line of the issuer's; and which people its label or heading names.

#include <cstddef>
#include <string>
#include <string_view>

#include "ocr/person_roles.h"

namespace vellumark {

// How a heading is set apart: by its numbering, or, unnumbered, by capitals or by its words. A
// document's sections nest by these styles in the order they first appear.
enum class HeadingStyle : std::uint8_t {
  none,      // not a heading
  roman,     // "III. СВЕДЕНИЯ О ЗАНЯТОСТИ"
  part,      // "Раздел 2. Семейное положение", "Часть 1", "Блок 3"
  arabic,    // "2. Супруг(а)", "3)", and "2.1." one level deeper for each further number
  letter,    // "А. Паспорт", "б) Доходы"
  capitals,  // "ТРУДОВАЯ ДЕЯТЕЛЬНОСТЬ"
  words,     // "Сведения о супруге", "Основное место работы"
};

// A heading's style and its depth within the style (arabic "2.1." is 2).
struct HeadingKind {
  HeadingStyle style = HeadingStyle::none;
  int depth = 0;
  bool operator==(const HeadingKind&) const = default;
};

struct LayoutLine {
  std::size_t begin = 0;  // the byte the line begins at
  std::size_t end = 0;    // the byte of its LF, or the text's end
  std::string lower;      // the line trimmed and lower-cased
  std::string label;      // its label lower-cased: the text before its first ':', or all of it
  bool blank = false;     // nothing but white space
  bool valued = false;    // a ':' followed by a value on the line
  bool colon = false;     // a ':' ends its label, a value after it or not
  bool title = false;  // reads as a document's title ("СПРАВКА С МЕСТА РАБОТЫ")
  bool title_continues =
      false;  // may continue a title begun above ("О ДОХОДАХ ...", "за 2025 год")
  bool capitals = false;  // its letters are all capitals
  HeadingKind heading;    // how it is set apart as a section's heading; none for other lines
  HeadingKind numbering;  // the numbering it begins with ("2.5. Количество детей: 2"), if any
  PersonRoles label_roles;  // the people its label (or, for a heading, its words) names
  bool second_person = false;  // names a person listed after the first ("Застрахованное лицо № 2:")
  bool signature = false;  // a signature row, a stamp's mark or a row of signers' columns
  bool issuer_label =
      false;  // the issuer's contact or executor ("Исполнитель:", "По всем вопросам")
  bool contact_only =
      false;  // a phone or e-mail line with no other label ("тел. ...", "E-mail: ...")
  bool organisation = false;  // an organisation's name or details (ООО ..., БИК, р/с, ОКПО)
  bool job_label = false;  // its label speaks of the job ("Место работы", "Должность", "Стаж")
  bool person_field =
      false;  // its label is one of a person's own values (ФИО, паспорт, доход, ...)
  bool names_organisation = false;  // a heading of an employer's or a tax agent's section
  bool names_tax_agent = false;  // labelled as the tax agent ("Налоговый агент: ООО ..."): its
                                 // details follow it up to the next heading
  bool registration_stamp = false;  // a passport's registration stamp begins ("ЗАРЕГИСТРИРОВАН")
  bool passport_page_label = false;  // a passport page's own label ("Фамилия", "Дата выдачи")
  bool personal_data = false;  // its label is a person's identity (ФИО, паспорт, дата рождения)
  bool dated_row = false;     // begins with a date and goes on: a row of operations or records
  bool address_like = false;  // an address, a site or an outgoing number ("150003, г. ...", "www.")
  bool footer_like = false;   // may stand in a signers' block: a signer's position, name or date
};

// True when the lower-case `words` name the issuer's contact or executor: "для справок", "для
// проверки", "отдела кадров", "исполнитель", "по всем вопросам", a bank's staff, ... A phone or an
// e-mail they name is not the holder's.
bool names_an_issuer(std::string_view words);

// True when such words stand anywhere in the lower-case `words`, not only at their start.
bool mentions_an_issuer(std::string_view words);

// True when the lower-case `lower` begins with an organisation's name: its form ("ооо", "ао",
// "ип", "муп", ...), its full form's first word ("общество", "акционерное", ...) or a quote.
bool begins_with_an_organisations_name(std::string_view lower);

// `lower` with the Latin letters that look like Cyrillic ones, and "0", written in Cyrillic, as a
// scan may have read an organisation's form ("OOO", "000" for "ООО").
std::string in_cyrillic_letters(std::string_view lower);

// The line of `text` (valid UTF-8) from byte `begin` to byte `end` read.
LayoutLine read_layout_line(std::string_view text, std::size_t begin, std::size_t end);

}  // namespace vellumark
