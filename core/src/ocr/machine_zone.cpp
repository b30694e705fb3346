#include "ocr/machine_zone.h"

#include <array>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/passport_numbers.h"

namespace vellumark {

namespace {

// The second line's layout, anchored at its start (document number to sex) and at its end
// (optional data and the two last check digits); the expiry between may be read with a wrong
// number of fillers.
constexpr std::size_t kNumberLength = 9;
constexpr std::size_t kNationality = 10;  // "RUS"
constexpr std::size_t kBirthDate = 13;
constexpr std::size_t kDateLength = 6;
constexpr std::size_t kExpiry = 21;
constexpr std::size_t kExpiryLength = 7;  // six characters and a check digit
constexpr std::size_t kOptionalLength = 14;
constexpr std::size_t kTailLength = kOptionalLength + 2;  // optional data, its check, the whole's
constexpr std::size_t kOptionalDigits = 13;  // series digit, date of issue, department code
// The fillers of the expiry as a scan may give them: a run of seven read one or two short or long.
constexpr std::size_t kFewestExpiryFillers = 5;
constexpr std::size_t kMostExpiryFillers = 9;

// The line as the zone's characters: white space left out, letters in upper case, Cyrillic
// letters that look like Latin ones read as those, '«' as two fillers when `guillemets` (a
// printed line quotes with them: «Ромашка»). Any other character becomes '?', which no field
// accepts.
std::string zone_characters(std::string_view line, bool guillemets = true) {
  std::string out;
  for (std::size_t pos = 0; pos < line.size();) {
    const char32_t c = next_char(line, pos);
    if (is_unicode_space(c)) continue;
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c == U'«' && guillemets) {
      out.append("<<");
    } else {
      constexpr std::u32string_view kCyrillic = U"АВЕКМНОРСТУХЗаеокрсух";
      constexpr std::string_view kLatin = "ABEKMHOPCTYX3AEOKPCYX";
      const std::size_t at = kCyrillic.find(c);
      out.push_back(at == std::u32string_view::npos ? '?' : kLatin[at]);
    }
  }
  return out;
}

// The digit a character stands for where a digit must stand; '?' for none.
char as_digit(char c) {
  if (is_ascii_digit(c)) return c;
  constexpr std::string_view kLetters = "OQDILZSGB|";
  constexpr std::string_view kDigits = "0001125681";
  const std::size_t at = kLetters.find(c);
  return at == std::string_view::npos ? '?' : kDigits[at];
}

// The characters of `field` where digits must stand; nullopt when one cannot be read as a digit.
std::optional<std::string> as_digits(std::string_view field) {
  std::string digits;
  for (char c : field) {
    digits.push_back(as_digit(c));
    if (digits.back() == '?') return std::nullopt;
  }
  return digits;
}

// True for what a scan makes of the filler '<'.
bool is_filler(char c) { return c == '<' || c == 'K' || c == 'C'; }

// True when `digits` (a field read as digits) is followed by its own check digit `check`.
bool check_holds(std::string_view digits, char check) {
  const char digit = as_digit(check);
  return digit != '?' && machine_check_digit(digits) == digit - '0';
}

int days_in_month(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYMMDD" as "DD.MM.YYYY" when it is a calendar date; internal passports are issued since 1997.
std::optional<std::string> issue_date(std::string_view yymmdd) {
  const int yy = std::stoi(std::string(yymmdd.substr(0, 2)));
  const int month = std::stoi(std::string(yymmdd.substr(2, 2)));
  const int day = std::stoi(std::string(yymmdd.substr(4, 2)));
  const int year = yy >= 97 ? 1900 + yy : 2000 + yy;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return std::string(yymmdd.substr(4, 2)) + "." + std::string(yymmdd.substr(2, 2)) + "." +
         std::to_string(year);
}

// The values of `line` (zone characters) read as an internal passport's second line starting at
// its first character; nullopt when the line does not have that form.
std::optional<MachineZoneValues> read_second_line(std::string_view line) {
  if (line.size() < kExpiry + kFewestExpiryFillers + kTailLength) return std::nullopt;
  if (line.substr(kNationality, 3) != "RUS") return std::nullopt;
  const std::string_view expiry = line.substr(kExpiry, line.size() - kTailLength - kExpiry);
  if (expiry.size() > kMostExpiryFillers) return std::nullopt;
  for (char c : expiry) {
    if (!is_filler(c)) return std::nullopt;
  }
  const std::string_view tail = line.substr(line.size() - kTailLength);
  const auto optional = as_digits(tail.substr(0, kOptionalDigits));
  if (!optional || !is_filler(tail[kOptionalDigits])) return std::nullopt;

  const auto number = as_digits(line.substr(0, kNumberLength));
  const auto birth = as_digits(line.substr(kBirthDate, kDateLength));
  const std::string optional_field = *optional + "<";
  const bool number_holds = number && check_holds(*number, line[kNumberLength]);
  const bool optional_holds = check_holds(optional_field, tail[kOptionalLength]);
  const bool birth_holds = birth && check_holds(*birth, line[kBirthDate + kDateLength]);
  if (number_holds && optional_holds && birth_holds) {
    // Every field's check holds: the check over the whole line must hold too. Fillers count
    // nothing, so the expiry's read length does not matter.
    const std::string whole = *number + as_digit(line[kNumberLength]) + *birth +
                              as_digit(line[kBirthDate + kDateLength]) +
                              std::string(kExpiryLength, '<') + optional_field +
                              as_digit(tail[kOptionalLength]);
    if (!check_holds(whole, tail[kOptionalLength + 1])) return MachineZoneValues{};
  }

  // Optional data whose date of issue is no calendar date is not an internal passport's.
  MachineZoneValues values;
  values.issue_date = issue_date(std::string_view(*optional).substr(1, kDateLength));
  if (!optional_holds || !values.issue_date) return MachineZoneValues{};
  if (number_holds) {
    values.series =
        passport_number_text(number->substr(0, 3) + optional->substr(0, 1), number->substr(3));
  }
  values.code = passport_code_text(optional->substr(7, 3), optional->substr(10, 3));
  return values;
}

}  // namespace

std::optional<int> machine_check_digit(std::string_view field) {
  constexpr std::array<int, 3> kWeights = {7, 3, 1};
  int sum = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    int value = 0;
    if (is_ascii_digit(c)) {
      value = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      value = c - 'A' + 10;
    } else if (c != '<') {
      return std::nullopt;
    }
    sum += value * kWeights[i % 3];
  }
  return sum % 10;
}

MachineZoneValues read_machine_zone(std::string_view text) {
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string line = zone_characters(text.substr(begin, end - begin));
    begin = end + 1;
    for (std::size_t at = line.find("RUS", kNationality); at != std::string::npos;
         at = line.find("RUS", at + 1)) {
      if (auto values = read_second_line(std::string_view(line).substr(at - kNationality))) {
        return *values;
      }
    }
  }
  return {};
}

bool is_machine_zone_line(std::string_view line) {
  const std::string zone = zone_characters(line, /*guillemets=*/false);
  if (zone.find("<<") != std::string::npos) return true;
  for (std::size_t at = zone.find("RUS", 1); at != std::string::npos;
       at = zone.find("RUS", at + 1)) {
    if (is_ascii_digit(zone[at - 1])) return true;
  }
  return false;
}

}  // namespace vellumark
