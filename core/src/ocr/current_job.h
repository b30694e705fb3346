#pragma once
// The employer and the position a recognised text gives as its person's current job. A form gives
// its person's values at the first place of a label; later places are other people's (a signer's
// block, a spouse's section). An employment record lists jobs one record after another, and the
// latest dated record tells the current one, or that there is none: a wrong employer or position
// goes on into every bank form, an empty one costs the broker typing.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The labels of an employer and of a position, in the order they are tried.
// "Организация" only with its ':' ("Организация переименована" is a record's event).
inline constexpr std::string_view kEmployerLabels[] = {"место работы",
                                                       "работодатель",
                                                       "наименование работодателя",
                                                       "наименование организации",
                                                       "название организации",
                                                       "организация:",
                                                       "organization"};
// The labels that name the employer only inside an employer's or a tax agent's section
// ("Сведения о работодателе" / "Наименование: ..."): elsewhere a name may be anything's.
// Each only with its ':' right after it: "Наименование источника выплаты ..." names another
// thing.
inline constexpr std::string_view kEmployerNameLabels[] = {
    "полное наименование:", "сокращенное наименование:", "наименование:"};
inline constexpr std::string_view kPositionLabels[] = {"должность", "занимаемая должность",
                                                       "должн.", "position"};

// Labels that name the employer only when an organisation's name follows them: "Работа ООО
// «...»" of a short form, "Наименование ООО «...»" of a table read without its ':'.
inline constexpr std::string_view kOrganisationOnlyLabels[] = {"работа", "наименование"};

// A person's current job as a text gives it; each part only where the text gives it.
struct CurrentJob {
  std::optional<std::string> employer;  // without the organisation's numbers
  std::optional<std::string> position;
  bool ended = false;  // the latest record of an employment record is a dismissal
};

// The current job `text` (valid UTF-8) gives; the employer by kEmployerLabels, and by
// kEmployerNameLabels too when `name_labels_employer` (the text holds an employer's or a tax
// agent's section).
// - Outside an employment record: the first value of each (ocr/labelled_values.h).
// - An employment record ("сведения о трудовой деятельности", "трудовая книжка", "СТД-Р", ...) is
//   read record by record, its employer also by "Страхователь:". A record begins on a line that
//   begins with its date in digits (DD.MM.YYYY or YYYY-MM-DD), after the record's number and a
//   "Дата:" label where they stand ("2. Дата: 01.03.2022", "| 2 | 01.03.2022 | Переведена |"),
//   runs to the next such line (a record told on its own dated line ends before a line naming an
//   employer: that name heads the next records), and tells of a reception, a transfer, an
//   appointment, a renaming or a dismissal. The record of the latest date decides, read in its own
//   lines: its position and the employer it names, ending before its grounds ("Приказ ...",
//   "Основание"). A record that names no position keeps the one the records before it last named,
//   back to a dismissal; one that names no employer keeps the employer last named before it in the
//   text, in a record or on a line of its own, but not before a dismissal. A dismissal
//   ("уволен(а)", "увольнение", "трудовой договор расторгнут", ...) as the latest record gives
//   neither. Nothing of a label is given when a record's places of it give different values, when
//   records of the latest date do not agree, or when a later dated part that tells no event (a
//   signer's block) gives a value of it. An employment record without any record read: the one
//   value the text gives for a label, or none.
// - Where no label gives an employer and no dismissal ended the job, the first of
//   kOrganisationOnlyLabels followed by an organisation's name gives it.
CurrentJob find_current_job(std::string_view text, bool name_labels_employer = false);

}  // namespace vellumark
