#include "ocr/ocr_fields.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "json/records_json.h"
#include "ocr/fields_case.h"
#include "ocr/recognised_fields.h"

namespace vellumark {
namespace {

using test_support::expect_fields;
using test_support::FieldsCase;

TEST(OcrFields, DocumentNumbers) {
  const FieldsCase cases[] = {
      {"", "{}"},
      {"СНИЛС 123-456-789\t01", R"({"snils":"123-456-789 01"})"},
      {"СНИЛС 123-456-78901", "{}"},
      {"Паспорт серия 4509\n123456", R"({"passport_series":"4509 123456"})"},
      {"Паспорт: серия 14509 123456", "{}"},
      {"Код подразделения 770-093.", R"({"passport_code":"770-093"})"},
      {"Код подразделения 770-0931", "{}"},
      {"Код подразделения 1770-093", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

TEST(OcrFields, InnCheckDigits) {
  const std::pair<const char*, bool> cases[] = {
      {"500100732259", true},   // a person's INN
      {"330500938709", true},   //
      {"7707083893", true},     // an organisation's INN
      {"7736207543", true},     //
      {"500100732258", false},  // the last check digit wrong
      {"500100732269", false},  // the first check digit wrong
      {"7707083894", false},    //
      {"4512345678", false},    // a passport's series and number
      {"4509123456", false},    //
      {"123456789012", false},  //
      {"50010073225", false},   // eleven digits
      {"77070838930", false},   // an INN with a digit too many
      {"77O7083893", false},    // a letter among the digits
      {"", false},
  };
  for (const auto& [digits, holds] : cases)
    EXPECT_EQ(inn_check_digits_hold(digits), holds) << digits;
}

// A person's INN is twelve digits whose check digits hold. Ten digits are an organisation's INN
// (an employer's on an income statement) or a passport's number, never the client's INN.
TEST(OcrFields, InnIsATwelveDigitRunWhoseCheckDigitsHold) {
  const FieldsCase cases[] = {
      {"ИНН 500100732259", R"({"inn":"500100732259"})"},
      {"ИНН 500100732258", "{}"},
      {"ИНН 7707083893", "{}"},
      {"ИНН/КПП налогового агента 7714123459/771401001", "{}"},
      {"Паспорт: серия и номер 4509123456, ИНН 500100732259",
       R"({"inn":"500100732259","passport_series":"4509 123456"})"},
      // The first twelve-digit run that holds, whatever stands before it.
      {"123456789012 500100732259 330500938709", R"({"inn":"500100732259"})"},
      {"7707083893 и 330500938709", R"({"inn":"330500938709"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// Passport values come only from a text that reads as a passport, and never from a run labelled
// ИНН or another document's date of issue.
TEST(OcrFields, PassportValuesComeOnlyFromAPassport) {
  const FieldsCase cases[] = {
      // The usual print: the series in two pairs, with or without "№" before the number.
      {"ПАСПОРТ\nСерия и номер: 45 18 123456", R"({"passport_series":"4518 123456"})"},
      {"Паспорт серия 45 18 № 123456", R"({"passport_series":"4518 123456"})"},
      {"Паспорт серия 45 18 №123456", R"({"passport_series":"4518 123456"})"},
      {"Паспорт 4518 № 123456", R"({"passport_series":"4518 123456"})"},
      {"Паспорт\nСерия 45\n18\n123456", R"({"passport_series":"4518 123456"})"},
      {"Паспорт 4512345678", R"({"passport_series":"4512 345678"})"},
      {"Паспорт 45 18 1234567", "{}"},
      {"Паспорт 145 18 123456", "{}"},
      {"Паспорт 45 18 №  № 123456", "{}"},
      // Not a passport: a number, a code or a date alone is no passport's.
      {"4509 123456", "{}"},
      {"Номер заявки 4509 123456", "{}"},
      {"Код 770-093", "{}"},
      {"Дата выдачи: 15.03.2012", "{}"},
      {"Справка выдана 10.12.2026 для предоставления по месту требования", "{}"},
      {"Свидетельство о рождении. Дата выдачи свидетельства: 01.02.2003. Выдано отделом ЗАГС",
       "{}"},
      {"Справка о доходах. ИНН налогового агента 7714123459. Дата выдачи справки: 10.12.2026",
       "{}"},
      // A run labelled ИНН on its line is never the passport's number, "Инна" is no label, and a
      // passport's word after the label takes the run back.
      {"Паспорт\nИНН 7714123456", "{}"},
      {"Паспорт\nИНН/КПП 7714123456/771401001\nСерия и номер 4509123456",
       R"({"passport_series":"4509 123456"})"},
      {"ИНН нет, паспорт 4509123456", R"({"passport_series":"4509 123456"})"},
      {"Паспорт: Петрова Инна 4509123456", R"({"passport_series":"4509 123456"})"},
      {"Паспорт\nИНН 4518 123456", "{}"},
      // A statement that lists its employee's passport gives that passport, not its own date.
      {"Справка о доходах\nИНН/КПП налогового агента 7714123459/771401001\n"
       "Вид документа: паспорт гражданина РФ, серия и номер 45 18 123456\n"
       "Дата выдачи справки: 10.12.2026",
       R"({"passport_series":"4518 123456"})"},
      {"Паспорт выдан 15.03.2012, дата выдачи справки 10.12.2026",
       R"({"passport_issue_date":"15.03.2012"})"},
      {"Паспорт. Дата выдачи паспорта: 15.03.2012", R"({"passport_issue_date":"15.03.2012"})"},
      // "выдана", "выдано" are a statement's and a certificate's, not the passport's "выдан".
      {"Паспорт. Справка выдана 10.12.2026", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// The machine-readable lines of the passport 45 18 123456 of Соколова Анна Андреевна, born
// 12.05.1990, issued 14.06.2018 by the department 770-001. Check digits: each character's value
// ('<' 0) times 7, 3, 1 repeated, summed, modulo 10.
// - document number 451123456 (the series' first three digits, the number):
//   4*7 + 5*3 + 1*1 + 1*7 + 2*3 + 3*1 + 4*7 + 5*3 + 6*1 = 109, check 9;
// - date of birth 900512: 9*7 + 0 + 0 + 5*7 + 1*3 + 2*1 = 103, check 3;
// - expiry not given: seven fillers;
// - optional data 8 180614 770001 < (the series' last digit, the date of issue, the code):
//   8*7 + 1*3 + 8*1 + 0 + 6*3 + 1*1 + 4*7 + 7*3 + 7*1 + 0 + 0 + 0 + 1*7 + 0 = 149, check 9;
// - over the whole line, "4511234569" "9005123" "<<<<<<<" "8180614770001<9" with the weights
//   running on: 172 + 66 + 0 + 158 = 396, check 6.
constexpr const char* kZoneFirstLine = "PNRUSSOKOLOVA<<ANNA<ANDREEVNA<<<<<<<<<<<<<<<";
constexpr const char* kZoneSecondLine = "4511234569RUS9005123F<<<<<<<8180614770001<96";
constexpr const char* kZoneValues = R"({"passport_series":"4518 123456","passport_code":"770-001",)"
                                    R"("passport_issue_date":"14.06.2018"})";

std::string zone(const char* second_line) {
  return std::string(kZoneFirstLine) + "\n" + second_line;
}

// The zone is read as the internal passport lays it out: the series is the document number's
// first three digits and the optional data's first digit, never a 4+6 split of the ten digits
// before "RUS"; each value only where its check digits hold.
TEST(OcrFields, MachineReadableLinesGiveWhatTheirCheckDigitsConfirm) {
  const std::string spread = std::string(
                                 "Паспорт выдан ГУ МВД России по г. Москве\n"
                                 "Дата выдачи 14.06.2018 Код подразделения 770-001\n"
                                 "СОКОЛОВА\nАННА\nАНДРЕЕВНА\nПол ЖЕН. Дата рождения 12.05.1990\n"
                                 "Место рождения ГОР. ТУЛА\n45 18 123456\n") +
                             zone(kZoneSecondLine);
  const struct {
    std::string text;
    std::string fields;
  } cases[] = {
      {spread, R"({"passport_series":"4518 123456","passport_code":"770-001",)"
               R"("passport_issue_date":"14.06.2018","birth_place":"ГОР. ТУЛА"})"},
      // Only the zone recognised, with or without its first line.
      {zone(kZoneSecondLine), kZoneValues},
      {kZoneSecondLine, kZoneValues},
      // A scan's noise the check digits still confirm: blanks inside the line, a letter O or a
      // Cyrillic О for a zero, fillers miscounted or read as guillemets.
      {zone("4511234569 RUS 9OO5123F <<<<< 818О614770OO1 < 96"), kZoneValues},
      {zone("4511234569RUS9005123F«««<8180614770001<96"), kZoneValues},
      // The printed number misread: the confirmed zone wins.
      {"Паспорт\nСерия и номер 4518 123455\n" + zone(kZoneSecondLine), kZoneValues},
      // The document number misread (its check fails): no series, the optional data still
      // gives the date and the code; the ten digits before "RUS" are never a printed number.
      {zone("4511234559RUS9005123F<<<<<<<8180614770001<96"),
       R"({"passport_code":"770-001","passport_issue_date":"14.06.2018"})"},
      // The optional data misread: no series, date or code.
      {zone("4511234569RUS9005123F<<<<<<<8180614770007<96"), "{}"},
      // Every field's check holds but the whole line's does not: nothing.
      {zone("4511234569RUS9005123F<<<<<<<8180614770001<95"), "{}"},
      // A line whose check digits do not hold at all gives nothing, not "4512 345678".
      {zone("4512345678RUS8001019M<<<<<<<5150312770093<24"), "{}"},
      // A printed line that quotes with guillemets is no line of the zone.
      {"Паспорт 45 18 123456 выдан ОВД «Хамовники» 15.03.2012",
       R"({"passport_series":"4518 123456","passport_issue_date":"15.03.2012"})"},
      // A passport for travel abroad: its expiry is given and its optional data is empty, so its
      // line is no internal passport's (checks 2, 3, 6, composite 0 hold).
      {"ПАСПОРТ/PASSPORT\nP<RUSSOKOLOVA<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<\n"
       "7512345672RUS9005123F2801016<<<<<<<<<<<<<<<0",
       "{}"},
  };
  for (const auto& c : cases) expect_fields({c.text.c_str(), c.fields.c_str()});
}

// "Паспорт" in the name of another document is no mark of the holder's passport, and in such a
// document the word alone names that document; its numbers and dates are its own.
TEST(OcrFields, OtherKindsOfPassportAreNotTheHolders) {
  const FieldsCase cases[] = {
      {"ТЕХНИЧЕСКИЙ ПАСПОРТ\nжилого помещения (квартиры) № 17\nИнвентарный номер 4518123456\n"
       "Дата выдачи 15.03.2018\nВыдан ГУП МосгорБТИ 15.03.2018",
       "{}"},
      {"КАДАСТРОВЫЙ ПАСПОРТ ПОМЕЩЕНИЯ\nвыдан 15.03.2012 № 4518 123456", "{}"},
      {"ПАСПОРТ ТРАНСПОРТНОГО СРЕДСТВА 77 УА 123456\nСобственник: Соколова Анна Андреевна\n"
       "Паспорт выдан МРЭО ГИБДД 15.03.2018\nДата выдачи паспорта 15.03.2018",
       "{}"},
      {"Паспорт объекта недвижимости 4518123456\nДата выдачи 15.03.2018", "{}"},
      {"Энергетический паспорт здания\nРегистрационный номер 4518 123456 выдан 15.03.2018", "{}"},
      {"ЗАГРАНИЧНЫЙ ПАСПОРТ 75 1234567\nДата выдачи 14.06.2018", "{}"},
      // An adjective of no other document leaves the passport the holder's.
      {"Общегражданский паспорт 4518 123456", R"({"passport_series":"4518 123456"})"},
      // A flat's technical passport that names its owner's passport: that passport's number on
      // its line, not the technical passport's date.
      {"ТЕХНИЧЕСКИЙ ПАСПОРТ квартиры\n"
       "Собственник: Соколова А. А., паспорт гражданина РФ 45 18 123456\nДата выдачи 15.03.2018",
       R"({"passport_series":"4518 123456"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A statement, a certificate or an extract that names the holder's passport gives its values
// only from the lines that name it; its own date of issue, and a certificate's own series and
// number, are not the passport's.
TEST(OcrFields, AStatementOrCertificateGivesOnlyThePassportItNames) {
  const FieldsCase cases[] = {
      {"СВИДЕТЕЛЬСТВО О ЗАКЛЮЧЕНИИ БРАКА\nСерия II-АГ номер 123456\nДата выдачи 12.08.2015", "{}"},
      {"Свидетельство о рождении\nСерия II-АГ № 123456\nВыдано 01.02.2003", "{}"},
      {"СПРАВКА О ДОХОДАХ (по форме банка)\nФИО: Соколова Анна Андреевна\n"
       "Паспорт: серия 45 18 № 123456\nСреднемесячный доход: 185 000 руб.\n"
       "Дата выдачи: 10.12.2026",
       R"({"passport_series":"4518 123456","income":"185 000 ₽/мес"})"},
      {"Справка\nПаспорт 45 18 123456, выдан ОВД района Хамовники 15.03.2018\n"
       "Дата выдачи справки 10.12.2026",
       R"({"passport_series":"4518 123456","passport_issue_date":"15.03.2018"})"},
      // The passport's line ends without a date: the next line's date is the statement's.
      {"Справка\nПаспорт 45 18 123456, выдан ОВД\n10.12.2026",
       R"({"passport_series":"4518 123456"})"},
      {"ВЫПИСКА ИЗ ЕГРН\nЗаявитель: Соколова Анна Андреевна, паспорт гражданина РФ серия "
       "45 18 № 123456, выдан 14.06.2018, код подразделения 770-001\n"
       "Дата выдачи выписки 01.02.2025",
       R"({"passport_series":"4518 123456","passport_code":"770-001",)"
       R"("passport_issue_date":"14.06.2018"})"},
      // A property's right-holder may be anyone: the seller of the flat bought.
      {"ВЫПИСКА ИЗ ЕГРН\nПравообладатель: Соколова Анна Андреевна, паспорт гражданина РФ серия "
       "45 18 № 123456, выдан 14.06.2018, код подразделения 770-001\n",
       "{}"},
      // Ten digits on a line that does not name the passport are the statement's own.
      {"Выписка по счёту\nКлиент: Соколова Анна Андреевна, паспорт\nОперация 4518123456", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A number labelled on its line as something else is never the passport's, nor is a phone
// number written with "+"; a passport's word after the label takes the number back.
TEST(OcrFields, ANumberLabelledAsAnotherIsNoPassport) {
  for (const char* line :
       {"Телефон: 8412 345678", "Тел. 9123456789", "Инвентарный номер 4518123456", "ИНН 4518123456",
        "КПП 4518 123456", "ОГРН 4518 123456", "Счёт № 4518 123456", "р/с 4518123456",
        "Договор № 4518 123456 от 01.02.2025", "Тел. 345-678"}) {
    expect_fields({(std::string("Паспорт гражданина РФ\n") + line).c_str(), "{}"});
  }
  const FieldsCase cases[] = {
      {"Паспорт гражданина РФ\n+7 8412 345678", R"({"phone_hint":"+7 8412 345678"})"},
      {"Паспорт гражданина РФ\nТелефон +7 912 345-67-89, паспорт 4518 123456",
       R"({"passport_series":"4518 123456","phone_hint":"+7 912 345-67-89"})"},
      {"Паспорт гражданина РФ\nИНН нет, серия 4518 123456", R"({"passport_series":"4518 123456"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A date is never a place of birth. A pension insurance card writes "Дата и место рождения",
// the date on that line and the place on the next.
TEST(OcrFields, ADateIsNeverAPlaceOfBirth) {
  const FieldsCase cases[] = {
      {"СТРАХОВОЕ СВИДЕТЕЛЬСТВО\nОБЯЗАТЕЛЬНОГО ПЕНСИОННОГО СТРАХОВАНИЯ\n123-456-789 01\n"
       "Ф.И.О. Соколова Анна Андреевна\nДата и место рождения 22 июля 1986 года\nг. Тверь\n"
       "Пол женский\nДата регистрации 01 сентября 2002 года",
       R"({"snils":"123-456-789 01","birth_place":"г. Тверь"})"},
      {"ДАТА И МЕСТО РОЖДЕНИЯ 22.07.1986\n\nгор. Тверь", R"({"birth_place":"гор. Тверь"})"},
      // The next line is a label of its own, or there is none: nothing.
      {"Дата и место рождения 22 июля 1986 года\nПол мужской", "{}"},
      {"Дата и место рождения 22 июля 1986 года", "{}"},
      // A date beside the place on one line: which words are the place is unsure.
      {"Дата и место рождения: 22.07.1986 г. Тверь", "{}"},
      // Only "дата и место" puts the place on the next line.
      {"Место рождения 22 июля 1986 года\nг. Тверь", "{}"},
      {"Место рождения: 22.07.1986\nрождения в гор. Тула", R"({"birth_place":"гор. Тула"})"},
      // A month's name without a day is no date.
      {"Место рождения: пос. Первого Мая", R"({"birth_place":"пос. Первого Мая"})"},
      // Two people's places of birth (a marriage certificate): whose is the card's is unsure.
      {"СВИДЕТЕЛЬСТВО О ЗАКЛЮЧЕНИИ БРАКА\nгражданин Соколов Иван Петрович\nместо рождения "
       "г. Тверь\nи гражданка Орлова Анна Андреевна\nместо рождения г. Тула",
       "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A child's birth certificate, or an extract of a birth's registration naming the mother's
// passport: the child's place of birth and the parent's passport are not the card's person's.
TEST(OcrFields, ARecordOfABirthGivesNoPlaceOfBirthAndNoPassport) {
  const FieldsCase cases[] = {
      {"РОССИЙСКАЯ ФЕДЕРАЦИЯ\n\nСВИДЕТЕЛЬСТВО О РОЖДЕНИИ\n\nСоколов\n\nфамилия\n\n"
       "Иван Андреевич\n\nимя, отчество\n\nродился(лась) 15.04.2015\n\n"
       "пятнадцатого апреля две тысячи пятнадцатого года\n"
       "место рождения г. Тверь, Тверская область\n"
       "о чем 2015 года апреля месяца 20 числа\n"
       "составлена запись акта о рождении Ne 123\nОтец Соколов Андрей Петрович\n\n"
       "Мать Соколова Анна Андреевна\n\nДата выдачи 22.04.2015\n\n|-ОН № 123456",
       "{}"},
      // The certificate's lower half lost: its own wording still tells it.
      {"Соколов\nфамилия\nИван Андреевич\nимя, отчество\nродился (лась) 15.04.2015\n"
       "место рождения г. Тверь, Тверская область",
       "{}"},
      {"ВЫПИСКА ИЗ ЕДИНОГО ГОСУДАРСТВЕННОГО РЕЕСТРА ЗАПИСЕЙ АКТОВ ГРАЖДАНСКОГО СОСТОЯНИЯ\n"
       "о государственной регистрации рождения\n"
       "Сведения о ребенке: Соколов Иван Андреевич, дата рождения 15.04.2015\n"
       "Место рождения: г. Тверь, Тверская область\n"
       "Сведения о матери: Соколова Анна Андреевна, паспорт гражданина Российской Федерации "
       "серия 45 18 № 123456, выдан 14.06.2018, код подразделения 770-001",
       "{}"},
      // The same person's own passport line in an extract of another kind gives the passport.
      {"ВЫПИСКА ИЗ ЕГРН\nЗаявитель: Соколова Анна Андреевна, паспорт гражданина "
       "Российской Федерации серия 45 18 № 123456, выдан 14.06.2018, код подразделения 770-001",
       R"({"passport_series":"4518 123456","passport_code":"770-001",)"
       R"("passport_issue_date":"14.06.2018"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A family's documents scanned into one file: the holder's passport, then a child's birth
// certificate. The record of the birth takes away only its own part: the child's place of birth,
// the certificate's series and date; the passport before it keeps its values.
TEST(OcrFields, ABirthRecordTakesOnlyWhatStandsInItsOwnPart) {
  const std::string passport =
      "ПАСПОРТ ГРАЖДАНИНА РОССИЙСКОЙ ФЕДЕРАЦИИ\nПаспорт выдан ГУ МВД России по г. Москве\n"
      "Дата выдачи 15.03.2019\nКод подразделения 770-093\nСерия и номер: 45 18 123456\n"
      "Соколова Анна Андреевна\nМесто рождения: гор. Тула\n";
  const std::string certificate =
      "РОССИЙСКАЯ ФЕДЕРАЦИЯ\nСВИДЕТЕЛЬСТВО О РОЖДЕНИИ\nСоколов Иван Андреевич\n"
      "родился(лась) 15.04.2015\nместо рождения г. Тверь, Тверская область\n"
      "составлена запись акта о рождении № 123\nМать Соколова Анна Андреевна\n"
      "Дата выдачи 22.04.2015\nII-ОН № 654321\nКод 771-001\n";
  const std::string holders = R"({"passport_series":"4518 123456","passport_code":"770-093",)"
                              R"("passport_issue_date":"15.03.2019","birth_place":"гор. Тула"})";
  const struct {
    std::string text;
    std::string fields;
  } cases[] = {
      {passport + "\n\n" + certificate, holders},
      {passport + "\f" + certificate, holders},
      // The passport's page without its own date and place: none is taken from the certificate.
      {"ПАСПОРТ ГРАЖДАНИНА РФ\nСерия и номер: 45 18 123456\n" + certificate,
       R"({"passport_series":"4518 123456"})"},
      // The record's wording in the middle of a line: the whole line is the record's.
      {passport + "Копия: свидетельство о рождении ребенка, выдано 22.04.2015", holders},
      // The certificate alone, or first: nothing of either.
      {certificate, "{}"},
      {certificate + passport, "{}"},
  };
  for (const auto& c : cases) expect_fields({c.text.c_str(), c.fields.c_str()});
}

TEST(OcrFields, IssueDateFollowsItsLabel) {
  const FieldsCase cases[] = {
      {"Паспорт. Дата выдачи: 15.03.2012", R"({"passport_issue_date":"15.03.2012"})"},
      {"Паспорт ВЫДАН ОВД района 01.02.15", R"({"passport_issue_date":"01.02.15"})"},
      {"Паспорт\nIssued\n2015-03-01", R"({"passport_issue_date":"2015-03-01"})"},
      // The month in words gives nothing after that label; the next label is tried.
      {"Паспорт. Дата выдачи 5 марта 2012 г., выдан 01.02.2015",
       R"({"passport_issue_date":"01.02.2015"})"},
      {"Паспорт. Дата выдачи 5 марта 2012 г.", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

TEST(OcrFields, ContactsAreFoundByTheirShape) {
  const FieldsCase cases[] = {
      {"E-Mail: Ivan.Petrov@Mail.RU", R"({"email":"ivan.petrov@mail.ru"})"},
      {"почта 7ivan@mail.ru", R"({"email":"ivan@mail.ru"})"},
      {"ab@mail.ru", "{}"},
      {"ivan@localhost", "{}"},
      {"ivan@a.b", "{}"},
      {"Тел.: +7 (912) 345-67-89", R"({"phone_hint":"+7 (912) 345-67-89"})"},
      {"Тел.: 8 (912) 345-67-89", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A label's value is the rest of its line, or, when the label ends its line, the next line that
// is no label's, heading or line of capitals (a form read row by row).
TEST(OcrFields, LabelledValuesTakeTheRestOfTheirLine) {
  const FieldsCase cases[] = {
      {"Место рождения:\nг. Москва\nрождения в гор. Тула", R"({"birth_place":"г. Москва"})"},
      {"Место рождения:\nГражданство: РФ\nрождения в гор. Тула", R"({"birth_place":"гор. Тула"})"},
      {"Должность:\n\nведущий инженер\nМесто работы:\nСВЕДЕНИЯ О ДОХОДАХ",
       R"({"position":"ведущий инженер"})"},
      {"Место работы:\nООО «ВЕКТОР»", R"({"employer":"ООО «ВЕКТОР»"})"},
      {"Место рождения: Ю", "{}"},
      {"Место рождения: Юг", R"({"birth_place":"Юг"})"},
      {"МЕСТО РАБОТЫ — ООО «Ромашка»\r\nДолжность: главный бухгалтер:",
       R"({"employer":"ООО «Ромашка»","position":"главный бухгалтер"})"},
      {"Должность: 12345", "{}"},
      {"Organization: Acme Ltd", R"({"employer":"Acme Ltd"})"},
      // The label's phrase goes on after a comma: the line names another organisation.
      {"Наименование организации, выдавшей паспорт: МРЭО ГИБДД", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
  EXPECT_EQ(extract_labelled_value({"нет", "должность"}, "Должность:  инженер \n"), "инженер");
  EXPECT_EQ(extract_labelled_value({"должность"}, "Должность: -"), std::nullopt);
}

// A label in a table's heading row names a column: what follows it on its line is the next
// column's name, never a value. An organisation's name ends before its tax and registration
// numbers.
TEST(OcrFields, AColumnNameIsNoValueAndAnEmployerEndsBeforeItsNumbers) {
  const FieldsCase cases[] = {
      {"Должность Основание", "{}"},
      {"Должность: Основание (наименование, дата, номер документа)", "{}"},
      {"ДОЛЖНОСТЬ ДАТА", "{}"},
      {"Должность № п/п", "{}"},
      {"Должность Сведения о приеме, переводе, увольнении", "{}"},
      {"Должность Наименование документа", "{}"},
      {"Должность Код выполняемой функции", "{}"},
      {"Должность Структурное подразделение", "{}"},
      {"Место работы Наименование организации", "{}"},
      {"Место рождения Дата регистрации", "{}"},
      // The heading rows of a work book and of a statement, their column names inflected.
      {"Должность Причины увольнения", "{}"},
      {"Должность Квалификация", "{}"},
      {"Место работы Номера приказов", "{}"},
      // A title that begins with a column's name joined by a hyphen, words that only begin like
      // a column's name, and a settlement's "п.", are values.
      {"Должность: Дата-аналитик", R"({"position":"Дата-аналитик"})"},
      {"Должность: Код-ревьюер", R"({"position":"Код-ревьюер"})"},
      {"ДОЛЖНОСТЬ: ДАТА-ИНЖЕНЕР", R"({"position":"ДАТА-ИНЖЕНЕР"})"},
      {"Должность: профессиональный переводчик", R"({"position":"профессиональный переводчик"})"},
      {"Должность: структурный аналитик", R"({"position":"структурный аналитик"})"},
      {"Должность: номерщик", R"({"position":"номерщик"})"},
      {"Должность: кодировщик", R"({"position":"кодировщик"})"},
      {"Должность: видеооператор", R"({"position":"видеооператор"})"},
      {"Должность: специалист по кадрам", R"({"position":"специалист по кадрам"})"},
      {"Место рождения: п. Первомайский", R"({"birth_place":"п. Первомайский"})"},
      // The employer's numbers after its name.
      {"Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340 КПП 772801001",
       R"({"employer":"ООО «Ромашка-Сервис»"})"},
      {"Место работы: АО «Вектор», ИНН/КПП 7707083893/770701001", R"({"employer":"АО «Вектор»"})"},
      {"Работодатель: ИП Соколов Андрей Петрович (ОГРНИП 318774600123456)",
       R"({"employer":"ИП Соколов Андрей Петрович"})"},
      {"Наименование организации: ПАО «Северсталь»; огрн 1023501236901",
       R"({"employer":"ПАО «Северсталь»"})"},
      // A name too long with its numbers fits without them.
      {"Работодатель: Общество с ограниченной ответственностью «Ромашка-Сервис» ИНН 7728012340 "
       "КПП 772801001",
       R"({"employer":"Общество с ограниченной ответственностью «Ромашка-Сервис»"})"},
      // "ИНН" inside a word is part of the name; numbers alone are no name.
      {"Работодатель: ООО «Инновационные системы»",
       R"({"employer":"ООО «Инновационные системы»"})"},
      {"Работодатель: ИНН 7728012340 КПП 772801001", "{}"},
      // Only an organisation's name is cut.
      {"Должность: инспектор ИНН", R"({"position":"инспектор ИНН"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A questionnaire prints a hint in brackets beside a label: the value is what stands after it, and
// a form left blank gives nothing, not the hint. Brackets inside or after a value are the value's.
TEST(OcrFields, ABracketedHintBesideItsLabelIsNoValue) {
  const FieldsCase cases[] = {
      {"Место работы (полное наименование организации): ООО «Ромашка»",
       R"({"employer":"ООО «Ромашка»"})"},
      {"Должность (полностью): инженер-конструктор", R"({"position":"инженер-конструктор"})"},
      {"Должность (полностью) инженер-конструктор", R"({"position":"инженер-конструктор"})"},
      {"Место работы (наименование) (ИНН): АО «Вектор», ИНН 7707083893",
       R"({"employer":"АО «Вектор»"})"},
      {"Место рождения (как в паспорте): гор. Тула", R"({"birth_place":"гор. Тула"})"},
      {"Должность: (полностью) инженер", R"({"position":"инженер"})"},
      // The hint alone: the form left blank, with or without the line to write on.
      {"Место работы (полное наименование организации):", "{}"},
      {"Должность (полностью):\nСтаж: 5 лет", "{}"},
      {"Должность: (полностью)", "{}"},
      {"Место работы: __________________ (полное наименование организации)", "{}"},
      {"Должность (полностью", "{}"},
      // A hint with a comma goes on with the label's phrase: the line names something else.
      {"Место работы (наименование), должность:", "{}"},
      // Brackets that are part of the value.
      {"Должность: инженер (ведущий)", R"j({"position":"инженер (ведущий)"})j"},
      {"Место работы: ООО «Ромашка» (филиал в г. Тула)",
       R"j({"employer":"ООО «Ромашка» (филиал в г. Тула)"})j"},
      {"Работодатель: ООО «Ромашка (Север)»", R"({"employer":"ООО «Ромашка (Север)»"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A form gives its person's values first: a later place of the label with another value (a
// signer's block, a spouse's section, an earlier job) is someone else's and never erases it.
TEST(OcrFields, TheFirstPlaceOfALabelIsItsPersonsValue) {
  const std::string certificate =
      "СПРАВКА С МЕСТА РАБОТЫ\nДана Соколовой Анне Андреевне\nМесто работы: ООО «Вектор»\n"
      "Должность: старший экономист\nСправка выдана для предоставления по месту требования\n";
  const char* job = R"({"employer":"ООО «Вектор»","position":"старший экономист"})";
  const struct {
    std::string text;
    std::string fields;
  } cases[] = {
      // A certificate ending with its signer's block, in the three ways it is printed.
      {certificate + "Должность руководителя ______ / Петров П.П. /", job},
      {certificate + "Лицо, подписавшее справку\nДолжность: главный бухгалтер", job},
      {certificate + "Должность ______ Подпись ______ ФИО ______", job},
      // A questionnaire's borrower, then the spouse's section.
      {"Место работы: ООО «Ромашка»\nДолжность: инженер\nСведения о супруге\n"
       "Место работы: АО «Вектор»\nДолжность: техник",
       R"({"employer":"ООО «Ромашка»","position":"инженер"})"},
      {"Должность: инженер\nДата рождения 12.05.1990\nДолжность: техник\n"
       "Дата рождения 01.01.1985",
       R"({"position":"инженер"})"},
      // The same value again, in other letters' case or spacing: the first one's text.
      {"Должность: инженер\nПодпись\nДОЛЖНОСТЬ: Инженер", R"({"position":"инженер"})"},
      {"Место работы: ООО  «Ромашка»\nМесто работы: ООО «Ромашка»",
       R"({"employer":"ООО «Ромашка»"})"},
      // A place that gives no value does not count.
      {"Должность Основание\nДолжность: инженер", R"({"position":"инженер"})"},
      // An earlier job, or a longer label of its own, is another's wherever it stands.
      {"Место работы: ООО «Ромашка»\nПредыдущее место работы: АО «Вектор»",
       R"({"employer":"ООО «Ромашка»"})"},
      {"Предыдущее место работы: АО «Вектор»\nМесто работы: ООО «Ромашка»",
       R"({"employer":"ООО «Ромашка»"})"},
      {"Должность: инженер\nДолжность руководителя: генеральный директор",
       R"({"position":"инженер"})"},
      {"Место работы супруга: АО «Вектор»\nМесто работы: ООО «Ромашка»",
       R"({"employer":"ООО «Ромашка»"})"},
      // The signer's block alone gives nothing.
      {"СПРАВКА\nДолжность руководителя ______ / Петров П.П. /\n"
       "Должность ______ Подпись ______ ФИО ______",
       "{}"},
  };
  for (const auto& c : cases) expect_fields({c.text.c_str(), c.fields.c_str()});
}

// A line to fill in (a blank with more to write or sign after it) and a table's heading row, with
// or without rules between its columns, give no value; a value that only looks like them does.
TEST(OcrFields, ALineToFillInOrAHeadingRowIsNoValue) {
  const FieldsCase cases[] = {
      {"Должность ______ Подпись ______ ФИО ______", "{}"},
      {"Должность Подпись ФИО", "{}"},
      {"Должность руководителя ______ / Петров П.П. /", "{}"},
      {"Место работы: ____________ Должность: ____________", "{}"},
      {"Должность: ______ (полностью)", "{}"},
      {"| № п/п | Дата | Сведения | Должность | Основание |", "{}"},
      {"| Место работы | Должность | Стаж работы |", "{}"},
      // Values: a blank left at the end of a filled line, a column of a form's table, a word of a
      // signature row inside a title, a single underscore.
      {"Должность: инженер ______", R"({"position":"инженер"})"},
      {"| Должность | инженер-конструктор |", R"({"position":"инженер-конструктор"})"},
      {"| Место работы | ООО «Ромашка» | Должность | инженер |",
       R"({"employer":"ООО «Ромашка»","position":"инженер"})"},
      {"Место работы: ООО «Ромашка» | ИНН 7728012340", R"({"employer":"ООО «Ромашка»"})"},
      {"Должность: инженер по подготовке документов на подпись",
       R"({"position":"инженер по подготовке документов на подпись"})"},
      {"Место работы: ООО «Н_Т Групп»", R"({"employer":"ООО «Н_Т Групп»"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// Inside an employment record a position or an employer written with its record's grounds ends
// before them; anywhere else a value never ends there: one that runs into an order's grounds is
// none, and a name that only holds a grounds word is whole.
TEST(OcrFields, AJobsValueEndsAtItsGroundsInsideAnEmploymentRecordOnly) {
  struct GroundsCase {
    const char* line;
    const char* in_a_record;  // the fields when the line stands in an employment record
    const char* elsewhere;    // the fields when it stands in any other document
  };
  const GroundsCase cases[] = {
      {"Должность: главный бухгалтер. Приказ от 10.01.2022 № 3-к",
       R"({"position":"главный бухгалтер"})", "{}"},
      {"Должность: бухгалтер (приказ № 15-к)", R"({"position":"бухгалтер"})", "{}"},
      {"Должность: бухгалтер Основание: Приказ от 01.02.2020 № 15-к", R"({"position":"бухгалтер"})",
       "{}"},
      {"Должность: инженер, распоряжение № 7", R"({"position":"инженер"})", "{}"},
      {"Место работы: ООО «Вектор» приказом № 5 от 01.02.2020 ИНН 7707083893",
       R"({"employer":"ООО «Вектор»"})", "{}"},
      {"Место работы: ООО «Основание», приказ № 5", R"({"employer":"ООО «Основание»"})", "{}"},
      // Words that only begin like the grounds', and a grounds word alone, are values.
      {"Должность: начальник отдела приказов", R"({"position":"начальник отдела приказов"})",
       R"({"position":"начальник отдела приказов"})"},
      {"Место работы: ООО «Приказчик»", R"({"employer":"ООО «Приказчик»"})",
       R"({"employer":"ООО «Приказчик»"})"},
      {"Место работы: ООО «Основа»", R"({"employer":"ООО «Основа»"})",
       R"({"employer":"ООО «Основа»"})"},
      {"Место работы: ООО Основание Плюс", R"({"employer":"ООО Основание Плюс"})",
       R"({"employer":"ООО Основание Плюс"})"},
  };
  for (const GroundsCase& c : cases) {
    const std::string in_a_record = std::string("Сведения о трудовой деятельности\n") + c.line;
    expect_fields({in_a_record.c_str(), c.in_a_record});
    expect_fields({c.line, c.elsewhere});
  }
}

// A label continued by words from a preposition on is the label itself, read after its own ':';
// continued by a word or two of another kind, it is another person's.
TEST(OcrFields, AQualifiedLabelIsReadAfterItsOwnColon) {
  const FieldsCase cases[] = {
      {"Место работы в настоящее время: ООО «Вектор»", R"({"employer":"ООО «Вектор»"})"},
      {"Должность по основному месту работы: ведущий инженер", R"({"position":"ведущий инженер"})"},
      {"Должность в организации: инженер", R"({"position":"инженер"})"},
      {"Место работы на дату подачи заявки: АО «Вектор»", R"({"employer":"АО «Вектор»"})"},
      {"Должность руководителя: генеральный директор", "{}"},
      {"Место работы супруга: АО «Вектор»", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A label is read at no more than 100 places of a text: a text holding it more often gives none.
TEST(OcrFields, ALabelFoundMoreThanAHundredTimesGivesNone) {
  struct Case {
    const char* first;
    const char* repeated;
    const char* fields;
  };
  for (const Case& c : {
           Case{"Должность: инженер\n", "Должность\n", R"({"position":"инженер"})"},
           // Every place of a place of birth is read, to see that they agree.
           Case{"Место рождения: г. Тверь\n", "место рождения ", R"({"birth_place":"г. Тверь"})"},
       }) {
    SCOPED_TRACE(c.first);
    std::string text = c.first;
    for (int i = 1; i < 100; ++i) text += c.repeated;
    expect_fields({text.c_str(), c.fields});
    text += c.repeated;
    expect_fields({text.c_str(), "{}"});
  }
}

// An employment record dates its records: the latest record decides, read in its own lines (its
// position, the employer it names, else what the records before it named back to a dismissal,
// and the one that issued the record); a dismissal gives neither.
TEST(OcrFields, AnEmploymentRecordsLatestRecordGivesTheCurrentJob) {
  const std::string record =
      "СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ,\nпредоставляемые работнику работодателем (СТД-Р)\n"
      "Соколова Анна Андреевна, 12.05.1990\n"
      "Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340\n\n";
  auto dated = [](const char* number, const char* date, const char* what, const char* position) {
    return std::string(number) + ". Дата: " + date + "\nСведения: " + what +
           "\n\nДолжность: " + position + "\nОснование: Приказ от " + date + " № 15-к\n";
  };
  auto at = [&](const char* number, const char* date, const char* what, const char* employer,
                const char* position) {
    return std::string(number) + ". Дата: " + date + "\nМесто работы: " + employer +
           "\nСведения: " + what + "\nДолжность: " + position + "\n";
  };
  const std::string reception = dated("1", "01.02.2020", "Принята на работу", "бухгалтер");
  const std::string transfer = dated("2", "01.03.2022", "Переведена", "главный бухгалтер");
  const std::string dismissal = dated("3", "15.08.2024", "Уволена", "главный бухгалтер");
  const std::string employer = R"("employer":"ООО «Ромашка-Сервис»")";
  const std::string current = "{" + employer + R"(,"position":"главный бухгалтер"})";
  const std::string table =
      "| № п/п | Дата | Сведения | Должность | Основание |\n"
      "| 1 | 01.02.2020 | Принята на работу | бухгалтер | Приказ № 15-к |\n"
      "| 2 | 01.03.2022 | Переведена | главный бухгалтер | Приказ № 42-к |\n";
  const std::string work_book = "ТРУДОВАЯ КНИЖКА\nСоколова Анна Андреевна\n";
  const std::string first_job =
      at("1", "01.02.2020", "Принята на работу", "ООО «Ромашка»", "бухгалтер") +
      at("2", "15.08.2024", "Уволена по собственному желанию", "ООО «Ромашка»", "бухгалтер");
  const struct {
    std::string text;
    std::string fields;
  } cases[] = {
      // The latest record, however the records are printed.
      {record + reception + transfer, current},
      {record + transfer + reception, current},
      {record + "1 01.02.2020 Принята на работу, должность: бухгалтер\n"
                "2 01.03.2022 Переведена, должность: главный бухгалтер\n",
       current},
      {record + "1 01.02.2020 Принята на работу, должность: бухгалтер. Приказ от 01.02.2020\n"
                "2 01.03.2022 Переведена, должность: главный бухгалтер. Приказ от 01.03.2022\n",
       current},
      // The heading row repeated on a later page, and the date of issue at the end, are no
      // record of their own and tell no dismissal.
      {record + reception + transfer +
           "\f№ п/п Дата Сведения о приеме, переводе, увольнении Должность Основание\n",
       current},
      {record + reception + transfer + "Дата выдачи: 10.12.2026\nСпециалист по кадрам ______\n",
       current},
      // A dismissal as the latest record, in the words of the electronic record and of a work
      // book: neither employer nor position.
      {record + reception + transfer + dismissal, "{}"},
      {record + reception + transfer + dated("3", "15.08.2024", "Увольнение", "главный бухгалтер"),
       "{}"},
      {work_book + reception +
           "2. Дата: 15.08.2024\nТрудовой договор расторгнут по инициативе "
           "работника, пункт 3 части первой статьи 77 ТК РФ\n",
       "{}"},
      // A new employer after a dismissal: the new record's own employer and position, the old
      // job's dismissal none of its.
      {work_book + first_job +
           at("3", "01.09.2024", "Принята на работу", "АО «Вектор»", "экономист"),
       R"({"employer":"АО «Вектор»","position":"экономист"})"},
      {work_book + first_job + dated("3", "01.09.2024", "Принята на работу", "экономист"),
       R"({"position":"экономист"})"},
      // A latest record that names no job (a renaming, a transfer naming its position alone)
      // keeps what the records before it named.
      {record + reception + transfer + "3. Дата: 01.01.2023\nСведения: Организация переименована\n",
       current},
      {work_book + at("1", "01.02.2020", "Принята на работу", "ООО «Ромашка»", "бухгалтер") +
           transfer,
       R"({"employer":"ООО «Ромашка»","position":"главный бухгалтер"})"},
      // A table read with its rules: no column's name for the position.
      {record + table, "{" + employer + "}"},
      {record + table + "| 3 | 15.08.2024 | Уволена | главный бухгалтер | Приказ № 52-у |\n", "{}"},
      // Unsure: two records of the latest date, a record without a date (its lines run on in the
      // one before), a signer's position dated after the records.
      {record + reception + dated("2", "01.02.2020", "Переведена", "главный бухгалтер"),
       "{" + employer + "}"},
      {record + reception + "2. Сведения: Переведена\nДолжность: главный бухгалтер\n",
       "{" + employer + "}"},
      {record + reception + transfer + "Дата: 10.12.2026\nДолжность: специалист по кадрам\n",
       "{" + employer + "}"},
      // Dates do not decide outside an employment record: the first place does.
      {"АНКЕТА\n" + reception + transfer, R"({"position":"бухгалтер"})"},
  };
  for (const auto& c : cases) expect_fields({c.text.c_str(), c.fields.c_str()});
}

// An employment record extract as recognised, its table's heading row read across the page or
// column by column: the employer without its numbers, no column name for the position.
TEST(OcrFields, AnEmploymentRecordGivesItsEmployerAndNoColumnName) {
  const std::string top =
      "СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ,\n"
      "предоставляемые работнику работодателем (СТД-Р)\n"
      "Соколова Анна Андреевна, 12.05.1990\n\n"
      "СНИЛС 112-233-445 95\n\n"
      "Работодатель: ООО «Ромашка-Сервис» ИНН 7728012340 КПП 772801001\n\n"
      "Регистрационный номер в СФР 087-105-012345\n\n";
  const std::string rows =
      "1 01.02.2020 Принята на работу бухгалтер Приказ от 01.02.2020 № 15-к\n"
      "2 01.03.2022 Переведена главный бухгалтер Приказ от 01.03.2022 № 42-к\n";
  const std::string headings[] = {
      "№ п/п Дата Сведения о приеме, переводе, увольнении Должность Основание\n\n",
      "№\nп/п\nДата\nСведения о приеме,\nпереводе, увольнении\nДолжность\nОснование\n\n",
      "№ п/п Дата Сведения о приеме, переводе, увольнении Должность\n"
      "Основание (наименование, дата, номер документа)\n\n",
      "| № п/п | Дата | Сведения о приеме, переводе, увольнении | Должность | Основание |\n\n",
  };
  for (const std::string& heading : headings) {
    expect_fields({(top + heading + rows).c_str(),
                   R"({"snils":"112-233-445 95","employer":"ООО «Ромашка-Сервис»"})"});
  }
}

TEST(OcrFields, IncomeIsTheFirstAmountAfterItsLabel) {
  const FieldsCase cases[] = {
      {"Средний доход: 85 000 руб.", R"({"income":"85 000 ₽/мес"})"},
      {"з/п 120000", R"({"income":"120 000 ₽/мес"})"},
      {"Доход: 1\u00A0250\u202F000", R"({"income":"1 250 000 ₽/мес"})"},
      // Under 10,000 after "доход": the later labels are tried.
      {"Доход 9 500, заработная плата 45000", R"({"income":"45 000 ₽/мес"})"},
      {"Доход: 10 000 001", "{}"},
      // Kopecks end the amount instead of joining the roubles (not 8 500 050).
      {"Средний доход: 85 000,50 руб.", R"({"income":"85 000 ₽/мес"})"},
      {"з/п 120 000.00", R"({"income":"120 000 ₽/мес"})"},
      // A period in front is not joined to the amount (not 6 510 000); a six-month sum is no
      // monthly income, so nothing is taken.
      {"Доход за 6 мес: 510 000", "{}"},
      {"Доход 50000 2 мес", R"({"income":"50 000 ₽/мес"})"},
      // An ordinary statement: its monthly income in roubles, whatever the kopecks look like,
      // also where "доход" first stands in the statement's title.
      {"Среднемесячный доход: 185 000,00 руб.", R"({"income":"185 000 ₽/мес"})"},
      {"Справка о доходах и суммах налога за 2026 год\nСреднемесячный доход: 185000.00",
       R"({"income":"185 000 ₽/мес"})"},
      {"Справка о доходах и суммах налога за 2026 год\nСреднемесячный доход 185000,00 руб.",
       R"({"income":"185 000 ₽/мес"})"},
      {"Среднемесячный доход: 185\u00A0000,00 ₽",
       R"({"income":"185 000 ₽/мес"})"},
      // A statement without a monthly line: its total over the year is no monthly income.
      {"Справка о доходах за 2026 год\nМесяц Код дохода Сумма дохода\n01 2000 185 000,00\n"
       "Общая сумма дохода: 2 035 000,00",
       "{}"},
      {"Итого доход: 2 035 000", "{}"},
      {"Доход за год 2 035 000\nЗаработная плата 185 000", R"({"income":"185 000 ₽/мес"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

TEST(OcrFields, MaritalStatusIsThePhraseOfTheOneStatusNamed) {
  const FieldsCase cases[] = {
      {"Семейное положение: Не состоит в браке", R"({"marital_status":"не состоит в браке"})"},
      {"РАЗВЕДЕНА", R"({"marital_status":"разведена"})"},
      {"разведен", R"({"marital_status":"разведен"})"},
      {"Семейное положение: разведен(а)", R"({"marital_status":"разведен"})"},
      {"Семейное положение: вдовец/вдова", R"({"marital_status":"вдовец"})"},
      {"Женат, состоит в браке", R"({"marital_status":"состоит в браке"})"},
      // Two statuses: which is the person's is unsure.
      {"вдова, состоит в браке", "{}"},
      {"Семейное положение: холост, разведен", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A bank's questionnaire prints every status and ticks one. The tick is taken only where it reads
// with certainty: a mark known as a tick before the options, every mark standing before its
// option, one status ticked. Anything else (no tick read, a tick misread, marks that may go with
// either neighbour, two statuses ticked) gives nothing.
TEST(OcrFields, AQuestionnaireGivesOnlyAStatusTickedWithCertainty) {
  const std::string form =
      "АНКЕТА-ЗАЯВЛЕНИЕ НА ПОЛУЧЕНИЕ ИПОТЕЧНОГО КРЕДИТА\n"
      "Раздел 2. Сведения о заемщике\nСемейное положение:\n";
  const struct {
    const char* options;
    const char* fields;
  } cases[] = {
      {"[ ] состоит в браке\n[x] не состоит в браке\n[ ] разведен(а)\n[ ] вдовец/вдова",
       R"({"marital_status":"не состоит в браке"})"},
      {"☐ состоит в браке\n☐ не состоит в браке\n☑ разведен(а)\n☐ вдовец/вдова",
       R"({"marital_status":"разведен"})"},
      {"[ ] состоит в браке [X] не состоит в браке [ ] разведен(а) [ ] вдовец/вдова",
       R"({"marital_status":"не состоит в браке"})"},
      // The empty boxes lost in the scan, the tick read as a letter.
      {"состоит в браке\nне состоит в браке\nразведен(а)\nV вдовец/вдова",
       R"({"marital_status":"вдовец"})"},
      {"Х состоит в браке\nне состоит в браке\nразведен(а)\nвдовец/вдова",
       R"({"marital_status":"состоит в браке"})"},
      // The statuses in the form's own words: only a ticked one of the phrases is given.
      {"☐ Женат/Замужем\n☐ Холост/Не замужем\n☑ Разведен(а)\n☐ Вдовец/Вдова",
       R"({"marital_status":"разведен"})"},
      {"☐ Женат/Замужем ☑ Холост/Не замужем ☐ Разведен(а) ☐ Вдовец/Вдова", "{}"},
      // A borrower's and a co-borrower's part ticking the same status.
      {"Заемщик: [x] состоит в браке [ ] не состоит в браке\n"
       "Созаемщик: [x] состоит в браке [ ] не состоит в браке",
       R"({"marital_status":"состоит в браке"})"},
      // No tick read: the boxes lost, or the tick read as something no tick is.
      {"состоит в браке\nне состоит в браке\nразведен(а)\nвдовец/вдова", "{}"},
      {"Женат/Замужем\nХолост/Не замужем\nРазведен(а)\nВдовец/Вдова", "{}"},
      {"состоит в браке\n¥] не состоит в браке\nразведен(а)\nвдовец/вдова", "{}"},
      {"П состоит в браке М разведен(а)", "{}"},
      // The one status the form names in the text's words is boxed, not ticked.
      {"☐ Разведен(а)", "{}"},
      // Two statuses ticked.
      {"[x] состоит в браке\n[ ] не состоит в браке\n[x] разведен(а)", "{}"},
      // Marks after their options, or between two options with nothing before the first: the
      // tick may be either neighbour's.
      {"состоит в браке [x]\nне состоит в браке [ ]", "{}"},
      {"состоит в браке [x] не состоит в браке", "{}"},
      {"☐ состоит в браке ☑ не состоит в браке ☐", "{}"},
  };
  for (const auto& c : cases) expect_fields({(form + c.options).c_str(), c.fields});
}

TEST(OcrFields, CharactersThatGrowWhenLowerCasedShiftNoPosition) {
  // "İ" lower-cases to two characters and the Kelvin sign to a shorter "k": values after a label
  // must be read at the label's place in the text itself.
  const FieldsCase cases[] = {
      {"\u0130\u212A Место работы: ООО Вектор\nДоход: 85 000\nПаспорт, дата выдачи 15.03.2012",
       R"({"passport_issue_date":"15.03.2012","employer":"ООО Вектор","income":"85 000 ₽/мес"})"},
      {"\u0130\u0130\u0130\u0130\u0130\u0130 Средний доход 45 000 и ещё 99",
       R"({"income":"45 000 ₽/мес"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

TEST(OcrFields, AWholePageGivesEveryKeyInOrder) {
  const char* page =
      "ПАСПОРТ 4509 123456 Выдан ОВД 15.03.2012 код подразделения 770-093\n"
      "Место рождения: гор. Тула\n"
      "СНИЛС 112-233-445 95  ИНН 500100732259\n"
      "Тел. +7 912 345-67-89, почта petrov@example.ru\n"
      "Место работы: АО «Вектор»\nДолжность: инженер\nСредний доход: 95 000,00\n"
      "Женат, состоит в браке\n";
  EXPECT_EQ(dump_compact(to_json(parse_ocr_fields(page))),
            R"({"snils":"112-233-445 95","inn":"500100732259","passport_series":"4509 123456",)"
            R"("passport_code":"770-093","passport_issue_date":"15.03.2012",)"
            R"("birth_place":"гор. Тула","email":"petrov@example.ru",)"
            R"("phone_hint":"+7 912 345-67-89","employer":"АО «Вектор»","position":"инженер",)"
            R"("income":"95 000 ₽/мес","marital_status":"состоит в браке"})");
  // ... which are every key the recognition has, the keys the interface's test holds to its field
  // catalogue.
  std::vector<std::string_view> keys;
  const std::vector<ExtractedField> fields = parse_ocr_fields(page);
  for (const ExtractedField& field : fields) keys.push_back(field.field_id);
  EXPECT_EQ(keys, std::vector<std::string_view>(recognised_field::all.begin(),
                                                recognised_field::all.end()));
}

// A two-page income statement as recognised: the employee's INN, employer, position and monthly
// income; nothing for the passport block (the employer's ten-digit INN, the statement's own date
// of issue) however much it holds of both.
TEST(OcrFields, AnIncomeStatementFillsNoPassport) {
  const char* statement =
      "СПРАВКА О ДОХОДАХ И СУММАХ НАЛОГА ФИЗИЧЕСКОГО ЛИЦА\n"
      "за 2026 год № 118 от 10.12.2026\n"
      "Дата выдачи справки: 10.12.2026\n"
      "1. Данные о налоговом агенте\n"
      "ИНН 7714123459 КПП 771401001\n"
      "Наименование организации: ООО «Северный ветер»\n"
      "2. Данные о физическом лице — получателе дохода\n"
      "ИНН 500100732259\n"
      "Фамилия, имя, отчество: Соколова Мария Андреевна\n"
      "Должность: главный специалист\n"
      "\f"
      "3. Доходы, облагаемые по ставке 13%\n"
      "Месяц Код дохода Сумма дохода\n"
      "01 2000 185 000,00\n"
      "Общая сумма дохода: 2 035 000,00\n"
      "Среднемесячный доход: 185 000,00 руб.\n"
      "Справка выдана для предоставления по месту требования\n";
  EXPECT_EQ(dump_compact(to_json(parse_ocr_fields(statement))),
            R"({"inn":"500100732259","employer":"ООО «Северный ветер»",)"
            R"("position":"главный специалист","income":"185 000 ₽/мес"})");
}

// The passport cases the page's tests read too (passport_numbers.json): each text gives the
// series and number and the department code in the forms the table names, and nothing where it
// names none. The page's test then holds those forms to the card's.
TEST(OcrFields, SharedPassportCasesGiveTheFormsThePageReads) {
  std::ifstream file(VELLUMARK_PASSPORT_CASES);
  ASSERT_TRUE(file) << "cannot read " << VELLUMARK_PASSPORT_CASES;
  const Json table = Json::parse(file);
  const Json& cases = table.at("cases");
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    const std::string text = c.at("text").get<std::string>();
    SCOPED_TRACE(text);
    std::map<std::string, std::string, std::less<>> found;
    for (ExtractedField& field : parse_ocr_fields(text)) found[field.field_id] = field.value;
    for (auto [member, key] : {std::pair{"series", recognised_field::passport_series},
                               std::pair{"code", recognised_field::passport_code}}) {
      const auto given = found.find(key);
      if (!c.contains(member)) {
        EXPECT_EQ(given, found.end()) << "the table names no " << member;
        continue;
      }
      ASSERT_NE(given, found.end()) << "no " << member << " found";
      EXPECT_EQ(given->second, c[member].at("core").get<std::string>()) << member;
    }
  }
}

}  // namespace
}  // namespace vellumark
