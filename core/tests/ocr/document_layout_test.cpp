// How a recognised text is read before its values are: its title, its kind, the issuer's lines,
// and its sections, each the holder's or another's. The layouts below are those brokers' documents
// were seen to be misread in: each gives the holder's values and none of anyone else's.
#include "ocr/document_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "ocr/fields_case.h"

namespace vellumark {
namespace {

using test_support::expect_fields;
using test_support::FieldsCase;

DocumentKind kind_of(const std::string& text) { return read_document_layout(text).kind; }

// A title names the kind of document, split over lines or not, under a letterhead or not.
TEST(DocumentLayout, ATitleNamesTheKindOfDocument) {
  const struct {
    const char* text;
    DocumentKind kind;
  } cases[] = {
      {"Банк ВТБ (ПАО)\nАНКЕТА-ЗАЯВЛЕНИЕ НА ПОЛУЧЕНИЕ ИПОТЕЧНОГО КРЕДИТА\nФИО: Иванов",
       DocumentKind::questionnaire},
      {"Заявление-анкета заемщика/созаемщика/поручителя\n1. Личные данные",
       DocumentKind::questionnaire},
      {"ООО «Вектор»\nСПРАВКА С МЕСТА РАБОТЫ\nДана Иванову", DocumentKind::work_certificate},
      {"СПРАВКА\nО ДОХОДАХ И СУММАХ НАЛОГА ФИЗИЧЕСКОГО ЛИЦА\nза 2025 год",
       DocumentKind::income_tax_certificate},
      {"НАЛОГОВАЯ ДЕКЛАРАЦИЯ ПО НАЛОГУ НА ДОХОДЫ ФИЗИЧЕСКИХ ЛИЦ (форма 3-НДФЛ)",
       DocumentKind::tax_declaration},
      {"СВЕДЕНИЯ О ТРУДОВОЙ ДЕЯТЕЛЬНОСТИ, ПРЕДОСТАВЛЯЕМЫЕ РАБОТНИКУ\nРАБОТОДАТЕЛЕМ (форма СТД-Р)",
       DocumentKind::employment_record},
      {"ТРУДОВАЯ КНИЖКА\n| № записи | Дата |", DocumentKind::work_book},
      {"ПАО «Банк»\nБИК 044525000\nВЫПИСКА ПО СЧЕТУ № 40817810000000000001",
       DocumentKind::bank_statement},
      {"ПАСПОРТ ГРАЖДАНИНА РОССИЙСКОЙ ФЕДЕРАЦИИ\nФамилия ИВАНОВ", DocumentKind::passport},
      {"Паспорт выдан ГУ МВД России\nДата выдачи 20.06.2015 Код подразделения 780-012",
       DocumentKind::passport},
      {"СВИДЕТЕЛЬСТВО О ЗАКЛЮЧЕНИИ БРАКА", DocumentKind::identity_paper},
      {"ВОЕННЫЙ БИЛЕТ\nАК № 4518290", DocumentKind::identity_paper},
      {"РОССИЙСКАЯ ФЕДЕРАЦИЯ\nПАСПОРТ PASSPORT\nТип/Type P", DocumentKind::identity_paper},
      {"ДОГОВОР КУПЛИ-ПРОДАЖИ КВАРТИРЫ", DocumentKind::other},
      {"MORTGAGE LOAN APPLICATION / ЗАЯВЛЕНИЕ НА ИПОТЕЧНЫЙ КРЕДИТ", DocumentKind::questionnaire},
      // A form's field is no title ("Паспорт, дата выдачи ..."), and a form with job fields is no
      // passport whatever passport words it holds.
      {"Место работы: ООО Вектор\nПаспорт, дата выдачи 15.03.2012", DocumentKind::other},
      {"Место работы: ООО Вектор\nКод подразделения: 770-001", DocumentKind::other},
      {"Фамилия ИВАНОВ\nКод подразделения 770-001", DocumentKind::passport},
      // A sentence that begins with a title's word is no title.
      {"Справка выдана для предоставления в банк.", DocumentKind::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kind_of(c.text), c.kind);
  }
}

// A value is whole and clean: no sentence's full stop, no next column's label or date, no history
// of jobs, no other field on its line; a municipal enterprise's "МП" is its name, not a stamp.
TEST(DocumentLayout, AValueIsWholeAndClean) {
  const FieldsCase cases[] = {
      {"Место работы: ООО «Вектор».\nДолжность: инженер.",
       R"({"employer":"ООО «Вектор»","position":"инженер"})"},
      {"Место рождения: г. Тула.\nДолжность: главный специалист отд.",
       R"({"birth_place":"г. Тула","position":"главный специалист отд."})"},
      {"Место работы: АО «Орелагропромснаб» Стаж: 4 года\n"
       "Должность: инженер по охране труда Дата приема: 02.02.2022",
       R"({"employer":"АО «Орелагропромснаб»","position":"инженер по охране труда"})"},
      {"01.09.2022 - по н.в. Место работы: АО «Завод», должность: инженер-технолог, перевод",
       R"({"employer":"АО «Завод»","position":"инженер-технолог"})"},
      {"Должность: проектировщик от 27.08.2018", R"({"position":"проектировщик"})"},
      {"Место работы: ООО «Ладога» (с 2019 г.)", R"({"employer":"ООО «Ладога»"})"},
      {"Место работы: ООО «Ладога» (2019-2022), АО «Завод» (с 2022)", "{}"},
      {"Место работы за последние 3 года: ООО «Ладога», АО «Завод»", "{}"},
      {"Место работы: МП г. Твери «Тверьводоканал»",
       R"({"employer":"МП г. Твери «Тверьводоканал»"})"},
      {"Должность: бухгалтер МП", "{}"},
      {"Работодатель: ООО «Пермь», рег. номер 059-011-076431, ИНН 5904480945",
       R"({"employer":"ООО «Пермь»"})"},
      {"E-mail: ivan.petrov@mail.ru.", R"({"email":"ivan.petrov@mail.ru"})"},
      {"Среднемесячный доход за последние 6 месяцев: 210 000",
       R"({"income":"210 000 ₽/мес"})"},
      {"Среднемесячная заработная плата за 6 мес.: 142 500,50 руб.",
       R"({"income":"142 500 ₽/мес"})"},
      {"Доход за 2025 год: 1 200 000 руб.", "{}"},
      {"Налог на доходы: 18 525 руб.", "{}"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A form's title names the form, even when it names several people; a question with boxes, a
// sentence and an employer's name holding a person's word name no section of another's.
TEST(DocumentLayout, AFormsTitleAndItsQuestionsNameNoOnesSection) {
  const FieldsCase cases[] = {
      {"ООО «Банк Развития»\n"
       "АНКЕТА ЗАЕМЩИКА / СОЗАЕМЩИКА\n"
       "1. Личные данные\n"
       "ФИО: Иванов Иван Иванович\n"
       "E-mail: ivanov.ii@mail.ru\n"
       "2. Место работы\n"
       "Место работы: ООО «Вектор»\n"
       "Должность: инженер\n"
       "Среднемесячный доход: 120 000 руб.\n",
       R"({"email":"ivanov.ii@mail.ru","employer":"ООО «Вектор»","position":"инженер","income":"120 000 ₽/мес"})"},
      {"АНКЕТА ЗАЕМЩИКА (СОЗАЕМЩИКА, ПОРУЧИТЕЛЯ)\n"
       "Фамилия, имя, отчество: Иванов Иван Иванович\n"
       "Супруг(а) является созаемщиком [X] да [ ] нет\n"
       "Доход супруги учитывается\n"
       "Место работы: ООО «Вектор»\n"
       "Должность: инженер\n"
       "Среднемесячный доход: 120 000 руб.\n"
       "E-mail: ivanov.ii@mail.ru\n",
       R"({"email":"ivanov.ii@mail.ru","employer":"ООО «Вектор»","position":"инженер","income":"120 000 ₽/мес"})"},
      // The employer's name below its label, and beside it.
      {"АНКЕТА\n"
       "Место работы:\n"
       "ООО «Супруги Ивановы»\n"
       "Место работы: ООО «Супруги Ивановы»\n"
       "Должность: продавец\n",
       R"({"employer":"ООО «Супруги Ивановы»","position":"продавец"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// Another person's section ends at the next heading of its rank, numbered in any way, in capitals
// or by its words; a heading of a lower rank inside it is still its own.
TEST(DocumentLayout, ASectionEndsWhereTheNextHeadingOfItsRankBegins) {
  const FieldsCase cases[] = {
      {"АНКЕТА ЗАЕМЩИКА\n"
       "1. Личные данные\n"
       "ФИО: Соколов А.В.\n"
       "2. Супруг(а)\n"
       "ФИО: Соколова А.А.\n"
       "Место работы: ООО «Северный Ветер»\n"
       "Должность: конструктор\n"
       "ИНН: 780123456724\n"
       "3. Место работы\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n",
       R"({"employer":"АО «Балтийский завод»","position":"инженер-технолог"})"},
      {"АНКЕТА-ЗАЯВЛЕНИЕ\n"
       "I. ЛИЧНЫЕ ДАННЫЕ\n"
       "ФИО: Соколов А.В.\n"
       "II. СВЕДЕНИЯ О СУПРУГЕ\n"
       "Место работы: ООО «Северный Ветер»\n"
       "Должность: конструктор\n"
       "III. СВЕДЕНИЯ О ЗАНЯТОСТИ\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n"
       "IV. ДОХОДЫ\n"
       "Среднемесячный доход: 185 000 руб.\n",
       R"({"employer":"АО «Балтийский завод»","position":"инженер-технолог","income":"185 000 ₽/мес"})"},
      {"АНКЕТА\n"
       "СВЕДЕНИЯ О СУПРУГЕ\n"
       "Место работы: ООО «Северный Ветер»\n"
       "Должность: конструктор\n"
       "Доход: 90 000 руб.\n"
       "ТРУДОВАЯ ДЕЯТЕЛЬНОСТЬ\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n"
       "Ежемесячные доходы и расходы\n"
       "Заработная плата: 185 000 руб.\n",
       R"({"employer":"АО «Балтийский завод»","position":"инженер-технолог","income":"185 000 ₽/мес"})"},
      {"Анкета клиента\n"
       "Сведения о супруге\n"
       "Место работы: ООО «Северный Ветер»\n"
       "Должность: конструктор\n"
       "Основное место работы\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n",
       R"({"employer":"АО «Балтийский завод»","position":"инженер-технолог"})"},
      // A signature row at each page's foot ends nothing of the form.
      {"АНКЕТА ЗАЕМЩИКА\n"
       "1. Личные данные\n"
       "ФИО: Соколов Андрей Викторович\n"
       "Подпись заемщика ______________ Дата ________\n"
       "2. Сведения о работе\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n"
       "Подпись заемщика ______________ Дата ________\n",
       R"({"employer":"АО «Балтийский завод»","position":"инженер-технолог"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A note heading opens an earlier job's section, which ends with that job's labels.
TEST(DocumentLayout, AnEarlierJobsSectionEndsWithItsJobsLabels) {
  const FieldsCase cases[] = {
      {"АНКЕТА ЗАЕМЩИКА\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n"
       "Предыдущее место работы (заполняется при стаже менее 1 года)\n"
       "Наименование организации: ООО «Ладога»\n"
       "Должность: техник\n"
       "Среднемесячный доход: 185 000 руб.\n"
       "E-mail: sokolov@mail.ru\n",
       R"({"email":"sokolov@mail.ru","employer":"АО «Балтийский завод»","position":"инженер-технолог","income":"185 000 ₽/мес"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// The letterhead of any height, an executor, a check phone and a bank's contact line are the
// issuer's; the client's own lines above a form's title are the client's.
TEST(DocumentLayout, TheIssuersLinesAreNoneOfTheHolders) {
  const FieldsCase cases[] = {
      {"E-mail клиента: petrov@yandex.ru\n"
       "Телефон клиента: +7 912 345-67-89\n"
       "АНКЕТА ЗАЕМЩИКА\n"
       "Место работы: МП г. Твери «Тверьводоканал»\n"
       "Должность: мастер участка.\n",
       R"({"email":"petrov@yandex.ru","phone_hint":"+7 912 345-67-89","employer":"МП г. Твери «Тверьводоканал»","position":"мастер участка"})"},
      {"СПРАВКА С МЕСТА РАБОТЫ\n"
       "Дана Петрову П.П.\n"
       "Место работы: ООО «Вектор».\n"
       "Должность: инженер.\n"
       "Среднемесячный доход за последние 6 месяцев: 210 000\n"
       "Исполнитель: Петрова А.В., тел. +7 495 111-22-33, e-mail: kadry@vector.ru\n"
       "Телефон для проверки: +7 (495) 123-45-67\n",
       R"({"employer":"ООО «Вектор»","position":"инженер","income":"210 000 ₽/мес"})"},
      {"Общество с ограниченной ответственностью «Северный Ветер»\n"
       "ОГРН 1157847000001\n"
       "ИНН 7801234567 КПП 780101001\n"
       "ОКПО 12345678\n"
       "Юридический адрес: 191025, г. Санкт-Петербург, ул. Марата, д. 25\n"
       "Фактический адрес: 191025, г. Санкт-Петербург, ул. Марата, д. 25\n"
       "Р/с 40702810000000000001\n"
       "в ПАО «Банк Санкт-Петербург»\n"
       "К/с 30101810900000000790\n"
       "БИК 044030790\n"
       "Тел.: +7 (812) 123-45-67\n"
       "Факс: +7 (812) 123-45-68\n"
       "E-mail: info@severveter.ru\n"
       "Сайт: www.severveter.ru\n"
       "Исх. № 118 от 10.12.2026\n"
       "СПРАВКА\n"
       "Дана Соколовой Анне Андреевне\n"
       "Должность: ведущий инженер-конструктор\n"
       "Среднемесячный доход: 142 500 руб.\n",
       R"({"position":"ведущий инженер-конструктор","income":"142 500 ₽/мес"})"},
      {"ПАО «Банк Развития»\n"
       "БИК 044525000 к/с 30101810400000000225\n"
       "ВЫПИСКА ПО СЧЕТУ № 40817810000000000001\n"
       "Клиент: Соколова Анна Андреевна\n"
       "Телефон: +7 912 000-11-22\n"
       "05.11.2026 Заработная плата ООО «Вектор» 85 000,00\n"
       "По всем вопросам: 8-800-100-00-00, info@bank.ru\n",
       R"({"phone_hint":"+7 912 000-11-22"})"},
      // An employer's section gives the job, not the holder's phone.
      {"АНКЕТА\n"
       "3. Сведения о работодателе\n"
       "Наименование организации: ООО «Вектор»\n"
       "Телефон организации: +7 495 777-88-99\n"
       "Должность: юрист\n"
       "Среднемесячный доход: 95 000 руб.\n"
       "4. Контактная информация\n"
       "Мобильный телефон: +7 903 111-22-33\n",
       R"({"phone_hint":"+7 903 111-22-33","employer":"ООО «Вектор»","position":"юрист","income":"95 000 ₽/мес"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A co-borrower or a spouse named on a line of their own holds the person's values after it, up
// to a value of another kind.
TEST(DocumentLayout, APersonNamedOnALineHoldsTheValuesThatFollow) {
  const FieldsCase cases[] = {
      {"АНКЕТА\n"
       "Заемщик: Соколов Андрей Викторович\n"
       "Место работы заемщика: АО «Балтийский завод»\n"
       "Созаемщик: Соколова А.А.\n"
       "Место работы: ООО «Северный Ветер»\n"
       "Должность: ведущий инженер\n",
       R"({"employer":"АО «Балтийский завод»"})"},
      {"АНКЕТА ЗАЕМЩИКА\n"
       "Семейное положение: состоит в браке\n"
       "ФИО супруги: Соколова Анна Андреевна\n"
       "Количество детей: 2\n"
       "Мобильный телефон: +7 921 555-44-33\n"
       "E-mail: sokolov.av@gmail.com\n"
       "Сведения о работе\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n",
       R"({"email":"sokolov.av@gmail.com","phone_hint":"+7 921 555-44-33","employer":"АО «Балтийский завод»","position":"инженер-технолог","marital_status":"состоит в браке"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A co-borrower's own form: its sections of the co-borrower are the holder's, the borrower's
// another's.
TEST(DocumentLayout, ACoBorrowersOwnFormIsTheCoBorrowers) {
  const FieldsCase cases[] = {
      {"АНКЕТА СОЗАЕМЩИКА\n"
       "1. Сведения о созаемщике\n"
       "ФИО: Соколова Анна Андреевна\n"
       "Место рождения: г. Луга\n"
       "E-mail: anna.sok@mail.ru\n"
       "2. Сведения о заемщике\n"
       "ФИО: Соколов Андрей Викторович\n"
       "Место работы: АО «Балтийский завод»\n"
       "Должность: инженер-технолог\n"
       "3. Сведения о занятости\n"
       "Место работы созаемщика: ООО «Северный Ветер»\n"
       "Должность: ведущий инженер-конструктор\n"
       "Среднемесячный доход: 142 500 руб.\n",
       R"({"birth_place":"г. Луга","email":"anna.sok@mail.ru","employer":"ООО «Северный Ветер»","position":"ведущий инженер-конструктор","income":"142 500 ₽/мес"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// The spouse's passport, ИНН and СНИЛС in a section before the borrower's.
TEST(DocumentLayout, AnotherPersonsNumbersBeforeTheHoldersAreNotTaken) {
  const FieldsCase cases[] = {
      {"АНКЕТА ЗАЕМЩИКА\n"
       "Раздел 1. Сведения о супруге\n"
       "ФИО: Соколова Анна Андреевна\n"
       "Паспорт: серия 4018 номер 123456, дата выдачи 20.06.2015, код подразделения 780-012\n"
       "ИНН: 780123456724\n"
       "СНИЛС: 112-233-445 95\n"
       "Раздел 2. Сведения о заемщике\n"
       "ФИО: Соколов Андрей Викторович\n"
       "Паспорт: серия 4012 номер 654321, дата выдачи 15.05.2012, код подразделения 600-003\n"
       "ИНН: 780212345600\n"
       "СНИЛС: 123-456-789 64\n",
       R"({"snils":"123-456-789 64","inn":"780212345600","passport_series":"4012 654321","passport_code":"600-003","passport_issue_date":"15.05.2012"})"},
      // A certificate of two people says nothing of which is the holder.
      {"СВИДЕТЕЛЬСТВО О ЗАКЛЮЧЕНИИ БРАКА\n"
       "Соколов Андрей Викторович\n"
       "Место рождения: г. Псков\n"
       "Соколова Анна Андреевна\n"
       "Место рождения: г. Луга\n",
       R"({})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

// A split income tax certificate's older year, a declaration's yearly sum, a total over months.
TEST(DocumentLayout, AnIncomeIsMonthly) {
  const FieldsCase cases[] = {
      {"СПРАВКА\n"
       "О ДОХОДАХ И СУММАХ НАЛОГА ФИЗИЧЕСКОГО ЛИЦА\n"
       "за 2026 год\n"
       "Налоговый агент: ООО «Северный Ветер»\n"
       "Наименование организации: ООО «Северный Ветер»\n"
       "Сумма дохода 142 500,00\n"
       "СПРАВКА\n"
       "О ДОХОДАХ И СУММАХ НАЛОГА ФИЗИЧЕСКОГО ЛИЦА\n"
       "за 2025 год\n"
       "Наименование организации: ООО «Ладога»\n"
       "Сумма дохода 95 000,00\n",
       R"({"employer":"ООО «Северный Ветер»"})"},
      {"НАЛОГОВАЯ ДЕКЛАРАЦИЯ ПО НАЛОГУ НА ДОХОДЫ ФИЗИЧЕСКИХ ЛИЦ (форма 3-НДФЛ)\n"
       "ИНН 780123456724\n"
       "Сумма дохода 360 000,00\n",
       R"({"inn":"780123456724"})"},
      {"АНКЕТА\n"
       "Доход за последние 12 месяцев: 1 320 000 руб.\n"
       "Место работы: ООО «Вектор»\n",
       R"({"employer":"ООО «Вектор»"})"},
      {"СПРАВКА О ДОХОДАХ ПО ФОРМЕ БАНКА\n"
       "Наименование организации: ООО «Вектор»\n"
       "Телефон отдела кадров: +7 495 222-33-44\n"
       "ФИО работника: Петров Петр Петрович\n"
       "Должность: менеджер\n"
       "Среднемесячный доход за последние 12 месяцев: 110 000 руб.\n"
       "Руководитель ________ / Иванов И.И. /\n"
       "Главный бухгалтер ________ / Смирнова О.О. /\n",
       R"({"employer":"ООО «Вектор»","position":"менеджер","income":"110 000 ₽/мес"})"},
      // A history of jobs names no current one.
      {"АНКЕТА КЛИЕНТА\n"
       "Место работы за последние 3 года: ООО «Ладога» (2019-2022), АО «Балтийский завод» (с "
       "2022)\n"
       "Должность: инженер\n",
       R"({"position":"инженер"})"},
  };
  for (const FieldsCase& c : cases) expect_fields(c);
}

}  // namespace
}  // namespace vellumark
