#pragma once
// The machine-readable zone of a Russian internal passport, as recognised text reads it. Its
// second line holds, in 44 characters: the document number (the series' first three digits and
// the six digits of the number) and its check digit, "RUS", the date of birth and its check digit,
// the sex, the expiry left as filler '<', then the optional data (the series' fourth digit, the
// date of issue YYMMDD, the department code's six digits, a filler) with its check digit, and a
// check digit over the whole line. A value is taken only where its check digits hold: a value
// read wrong from a noisy scan is worse than none.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The passport values that the zone confirms, series and code in the forms of
// ocr/passport_numbers.h; each absent where its check digits fail.
struct MachineZoneValues {
  std::optional<std::string> series;      // "DDDD DDDDDD": series and number
  std::optional<std::string> code;        // "DDD-DDD": the department code
  std::optional<std::string> issue_date;  // "DD.MM.YYYY"
};

// The check digit of a zone field: each character's value (a digit its own, 'A'..'Z' 10..35,
// '<' 0) times the weights 7, 3, 1 repeated, summed, modulo 10. nullopt when the field holds any
// other character.
std::optional<int> machine_check_digit(std::string_view field);

// The values of the first line of `text` (UTF-8) that reads as the zone's second line of an
// internal passport ("RUS" after ten characters, white space inside the line ignored). Noise the
// recognition is known for is read back where a digit or a filler must stand (a letter O for a
// zero, a guillemet for two fillers, a run of fillers of the wrong length); whatever that gives
// must still pass the check digits:
// - the series and number when the document number's and the optional data's check digits hold;
// - the date of issue (a real calendar date, years from 97 in the 1900s) and the department code
//   when the optional data's check digit holds;
// - nothing at all when every check digit of the line holds but the one over the whole line does
//   not: an error that no field's check caught.
// A line whose expiry holds digits, or whose optional data is not thirteen digits and a filler, is
// another document's (a passport for travel abroad) and gives nothing.
MachineZoneValues read_machine_zone(std::string_view text);

// True when the line (UTF-8, without its line break) is part of a machine-readable zone: it holds
// "<<" or a digit just before "RUS" once white space is taken out (a printed "«" is no filler
// here). Such a line is never read for a printed value.
bool is_machine_zone_line(std::string_view line);

}  // namespace vellumark
