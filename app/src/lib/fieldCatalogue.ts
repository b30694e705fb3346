// The field catalogue: the vocabulary of client data. Every card value, bank-pack row,
// recognised value and readiness list is keyed by the ids below. Constant; nothing changes it.

/** Input kind of a field: picks the input and how typed values are reformatted. */
export type FieldKind = "text" | "money" | "date" | "phone" | "email" | "select" | "number" | "textarea";

/** The seven sections in the order the card and the printed documents walk them. */
export const fieldSections = [
  "ПАСПОРТ",
  "ПРОЖИВАНИЕ",
  "КОНТАКТЫ",
  "ДОКУМЕНТЫ",
  "РАБОТА И ДОХОД",
  "КРЕДИТ",
  "СЕМЬЯ",
] as const;

/** A section label of a field: one of `fieldSections`, or "ПРОЧЕЕ" for the miscellaneous three. */
export type FieldSection = (typeof fieldSections)[number] | "ПРОЧЕЕ";

/** One extension block of the card form. All fields of a block lie in one section. */
export interface FieldBlock {
  /** Block id; separate namespace from field ids. */
  id: string;
  /** Heading shown on the card. */
  title: string;
  /** Short list of what the block holds. */
  hint: string;
}

/** One row of the catalogue. */
export interface FieldDef {
  /** Unique id, lower-case ASCII words joined by "_". */
  id: string;
  /** Russian caption of the field. */
  label: string;
  /** Section label. */
  section: FieldSection;
  /** Extension block id; a field without one is in the main form only when core. */
  block?: string;
  /** "person": asked for the borrower and for each participant. */
  scope?: "person";
  /** One of the 29 core fields of the main form and of the readiness counters. */
  core?: true;
  /** Input kind. */
  kind: FieldKind;
  /** Choices of a "select" field, in display order. */
  options?: string[];
  /** Sample value: a value equal to it still has to be checked. */
  defaultValue?: string;
  /** Placeholder and tooltip of the input. */
  hint?: string;
}

/** The twelve extension blocks in display order. */
export const fieldBlocks: readonly FieldBlock[] = [
  { id: "passport_extra", title: "Паспорт — подробности", hint: "кем выдан, предыдущий паспорт, гражданство" },
  { id: "address_extra", title: "Адреса — подробности", hint: "индекс, квартира, адрес проживания, если отличается" },
  { id: "contacts_extra", title: "Контакты — подробности", hint: "доп. телефон, кодовое слово, контактное лицо" },
  { id: "family_extra", title: "Семья — подробности", hint: "супруг(а), дети, иждивенцы, брачный договор" },
  { id: "education_extra", title: "Образование", hint: "специальность, ученая степень" },
  { id: "employment_extra", title: "Работодатель — подробности", hint: "ИНН, сфера, вид договора, стаж, численность" },
  { id: "second_job", title: "Совместительство", hint: "второе место работы и отдельный доход" },
  { id: "income_extra", title: "Доходы и расходы — подробности", hint: "источники дохода, обязательства" },
  { id: "credit_extra", title: "Кредит — подробности", hint: "программа, сумма займа, страховки, способ возврата" },
  { id: "refinance", title: "Рефинансирование / погашение", hint: "действующие кредиты к погашению" },
  { id: "assets", title: "Активы", hint: "имущество, принадлежащее заёмщику" },
  { id: "misc", title: "Прочее", hint: "комментарий клиента, особые отметки" },
];

/** All 98 fields in catalogue order; every list derived from the catalogue keeps this order. */
export const fieldCatalogue: readonly FieldDef[] = [
  { id: "full_name", label: "ФИО", section: "ПАСПОРТ", scope: "person", kind: "text", hint: "фамилия имя отчество" },
  { id: "passport_series", label: "Серия и номер", section: "ПАСПОРТ", scope: "person", core: true, kind: "text", defaultValue: "4501 445566" },
  { id: "passport_code", label: "Код подразделения", section: "ПАСПОРТ", scope: "person", core: true, kind: "text", defaultValue: "770-102" },
  { id: "passport_issue_date", label: "Дата выдачи", section: "ПАСПОРТ", scope: "person", core: true, kind: "date", defaultValue: "12.03.2015" },
  { id: "birth_place", label: "Место рождения", section: "ПАСПОРТ", scope: "person", core: true, kind: "text" },
  { id: "passport_issued_by", label: "Кем выдан", section: "ПАСПОРТ", block: "passport_extra", scope: "person", kind: "text" },
  { id: "passport_prev_series", label: "Предыдущий паспорт (серия/номер)", section: "ПАСПОРТ", block: "passport_extra", scope: "person", kind: "text" },
  { id: "passport_prev_date", label: "Предыдущий паспорт (дата выдачи)", section: "ПАСПОРТ", block: "passport_extra", scope: "person", kind: "date" },
  { id: "passport_prev_issued_by", label: "Предыдущий паспорт (кем выдан)", section: "ПАСПОРТ", block: "passport_extra", scope: "person", kind: "text" },
  { id: "citizenship", label: "Гражданство", section: "ПАСПОРТ", block: "passport_extra", scope: "person", kind: "select", options: ["Российская Федерация", "Другое", "Нет гражданства"] },
  { id: "reg_region", label: "Регион (регистрация)", section: "ПРОЖИВАНИЕ", scope: "person", core: true, kind: "text" },
  { id: "reg_city", label: "Город / нас. пункт", section: "ПРОЖИВАНИЕ", scope: "person", core: true, kind: "text" },
  { id: "reg_street", label: "Улица", section: "ПРОЖИВАНИЕ", scope: "person", core: true, kind: "text" },
  { id: "reg_house", label: "Дом / квартира", section: "ПРОЖИВАНИЕ", scope: "person", core: true, kind: "text", hint: "д. 5, кв. 12" },
  { id: "reg_index", label: "Индекс", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "text" },
  { id: "fact_same", label: "Фактический адрес совпадает с регистрацией", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "select", options: ["Да", "Нет"] },
  { id: "fact_region", label: "Регион (проживание)", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "text" },
  { id: "fact_city", label: "Город / нас. пункт (проживание)", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "text" },
  { id: "fact_street", label: "Улица (проживание)", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "text" },
  { id: "fact_house", label: "Дом / квартира (проживание)", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "text" },
  { id: "housing_status", label: "Статус жилья", section: "ПРОЖИВАНИЕ", block: "address_extra", scope: "person", kind: "select", options: ["Собственное", "Аренда", "Служебное", "Иное"] },
  { id: "email", label: "E-mail", section: "КОНТАКТЫ", scope: "person", core: true, kind: "email" },
  { id: "work_phone", label: "Рабочий телефон", section: "КОНТАКТЫ", scope: "person", core: true, kind: "phone" },
  { id: "alt_phone", label: "Дополнительный телефон", section: "КОНТАКТЫ", block: "contacts_extra", scope: "person", kind: "phone" },
  { id: "code_word", label: "Кодовое слово", section: "КОНТАКТЫ", block: "contacts_extra", scope: "person", kind: "text" },
  { id: "contact_person", label: "Контактное лицо (ФИО)", section: "КОНТАКТЫ", block: "contacts_extra", kind: "text" },
  { id: "contact_person_phone", label: "Телефон контактного лица", section: "КОНТАКТЫ", block: "contacts_extra", kind: "phone" },
  { id: "contact_person_relation", label: "Родство с контактным лицом", section: "КОНТАКТЫ", block: "contacts_extra", kind: "select", options: ["Отец", "Мать", "Брат", "Сестра", "Иное"] },
  { id: "inn", label: "ИНН", section: "ДОКУМЕНТЫ", scope: "person", core: true, kind: "text" },
  { id: "snils", label: "СНИЛС", section: "ДОКУМЕНТЫ", scope: "person", core: true, kind: "text" },
  { id: "employer", label: "Работодатель", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "text", defaultValue: "ООО «Вектор-Строй»" },
  { id: "position", label: "Должность", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "text", defaultValue: "инженер ПТО" },
  { id: "employment_type", label: "Тип занятости", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "select", options: ["По найму", "Самозанятый", "ИП", "Собственник бизнеса", "Пенсионер", "Иное"] },
  { id: "work_experience", label: "Стаж на текущем месте", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "text", hint: "лет / мес — напр. 4 г. 3 мес" },
  { id: "employer_address", label: "Адрес работодателя", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "text" },
  { id: "income", label: "Средний доход", section: "РАБОТА И ДОХОД", scope: "person", core: true, kind: "money", defaultValue: "98 700 ₽/мес — расчёт из 2-НДФЛ" },
  { id: "employer_inn", label: "ИНН работодателя", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "text" },
  { id: "employer_form", label: "Орг.-правовая форма", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "text", hint: "ООО, АО, ИП…" },
  { id: "employer_sphere", label: "Сфера деятельности", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "text" },
  { id: "employment_contract", label: "Вид договора", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "select", options: ["Бессрочный", "Срочный (1 год и более)", "Срочный (менее года)", "Иной", "Гражданско-правовой"] },
  { id: "work_experience_total", label: "Общий стаж", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "text", hint: "лет / мес" },
  { id: "work_since", label: "На последнем месте работы с", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "text", hint: "ММ.ГГГГ" },
  { id: "management_status", label: "Управленческий статус", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "select", options: ["Руководство организации", "Руководство подразделения", "Специалист", "Иное"] },
  { id: "employer_headcount", label: "Численность работников", section: "РАБОТА И ДОХОД", block: "employment_extra", scope: "person", kind: "select", options: ["до 20", "от 20 до 50", "от 50 до 100", "от 100 до 500", "свыше 500"] },
  { id: "second_job_employer", label: "Работодатель (совместительство)", section: "РАБОТА И ДОХОД", block: "second_job", scope: "person", kind: "text" },
  { id: "second_job_position", label: "Должность (совместительство)", section: "РАБОТА И ДОХОД", block: "second_job", scope: "person", kind: "text" },
  { id: "second_job_income", label: "Доход по совместительству", section: "РАБОТА И ДОХОД", block: "second_job", scope: "person", kind: "money" },
  { id: "income_main", label: "Зарплата по основному месту", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_second", label: "Доход по совместительству (итого)", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_pension", label: "Пенсия", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_rent", label: "Доход от сдачи имущества", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_benefits", label: "Пособия / выплаты", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_other", label: "Прочие доходы", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "income_other_source", label: "Источник прочих доходов", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "text" },
  { id: "employment_status", label: "Текущее трудоустройство", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "select", options: ["Работаю", "Не работаю, доходов не имею"] },
  { id: "expenses_loans", label: "Расходы: кредиты / рассрочки", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "expenses_alimony", label: "Расходы: алименты", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "expenses_other", label: "Прочие расходы", section: "РАБОТА И ДОХОД", block: "income_extra", scope: "person", kind: "money" },
  { id: "object_price", label: "Стоимость объекта", section: "КРЕДИТ", core: true, kind: "money", defaultValue: "7 200 000 ₽" },
  { id: "down_payment", label: "Первонач. взнос", section: "КРЕДИТ", core: true, kind: "money", defaultValue: "3 600 000 ₽" },
  { id: "credit_term", label: "Срок кредита, мес.", section: "КРЕДИТ", core: true, kind: "number", defaultValue: "240" },
  { id: "payoff_date", label: "Дата погашения", section: "КРЕДИТ", core: true, kind: "date" },
  { id: "credit_purpose", label: "Цель кредита", section: "КРЕДИТ", core: true, kind: "select", options: ["Приобретение готовой недвижимости", "Приобретение строящейся недвижимости", "Кредит под залог недвижимости", "Рефинансирование ипотеки", "Индивидуальное жилищное строительство", "Иное"] },
  { id: "property_type", label: "Вид жилья", section: "КРЕДИТ", core: true, kind: "select", options: ["Квартира", "Апартаменты", "Комната", "Таунхаус", "Жилой дом", "Жилой блок и земельный участок", "Земельный участок", "Машиноместо", "Кладовая", "Нежилое помещение", "Иное"] },
  { id: "market_type", label: "Рынок", section: "КРЕДИТ", core: true, kind: "select", options: ["Первичный", "Вторичный"] },
  { id: "loan_amount", label: "Сумма кредита", section: "КРЕДИТ", block: "credit_extra", kind: "money" },
  { id: "credit_program", label: "Программа кредитования", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Семейная ипотека", "IT-ипотека", "Дальневосточная ипотека", "Арктическая ипотека", "Господдержка", "Сельская ипотека", "Базовая программа"] },
  { id: "purchase_region", label: "Регион покупки", section: "КРЕДИТ", block: "credit_extra", kind: "text" },
  { id: "currency", label: "Валюта кредита", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["RUB"] },
  { id: "down_payment_source", label: "Источник первоначального взноса", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Накопления", "Материнский капитал", "Субсидия", "Продажа недвижимости", "Материальная выгода", "Потребительский кредит", "Иное"] },
  { id: "maternal_capital", label: "Размер материнского капитала", section: "КРЕДИТ", block: "credit_extra", kind: "money" },
  { id: "subsidy_amount", label: "Размер субсидии", section: "КРЕДИТ", block: "credit_extra", kind: "money" },
  { id: "payment_date", label: "Предпочтительная дата платежа", section: "КРЕДИТ", block: "credit_extra", kind: "text", hint: "день месяца, напр. 5" },
  { id: "repayment_method", label: "Способ возврата", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Аннуитетные платежи", "Дифференцированные платежи"] },
  { id: "contract_type", label: "Договор покупки", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["ДДУ", "ДУПТ", "ДКП", "Иное"] },
  { id: "collateral_side", label: "Обеспечение по кредиту", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Залог приобретаемой недвижимости", "Залог имеющейся недвижимости", "Залог имущественных прав", "Без обеспечения"] },
  { id: "collateral_price", label: "Стоимость предмета залога", section: "КРЕДИТ", block: "credit_extra", kind: "money" },
  { id: "insurance_property", label: "Страхование имущества", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Согласен", "Не согласен"] },
  { id: "insurance_life", label: "Страхование жизни", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Согласен", "Не согласен"] },
  { id: "insurance_title", label: "Страхование титула", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Согласен", "Не согласен"] },
  { id: "income_confirmation", label: "Подтверждение дохода", section: "КРЕДИТ", block: "credit_extra", kind: "select", options: ["Справка 2-НДФЛ", "Выписка СФР через Госуслуги", "По банковской выписке", "Не подтверждаю"] },
  { id: "refinance_details", label: "Кредиты к рефинансированию/погашению", section: "КРЕДИТ", block: "refinance", kind: "textarea", hint: "банк, дата выдачи, сумма, остаток — по одной строке на кредит" },
  { id: "marital_status", label: "Семейное положение", section: "СЕМЬЯ", scope: "person", core: true, kind: "select", options: ["Женат/Замужем", "Холост/Не замужем", "Разведен(-а)", "Вдовец/Вдова", "Гражданский брак", "Состою в повторном браке"] },
  { id: "birth_date", label: "Дата рождения", section: "СЕМЬЯ", scope: "person", core: true, kind: "date" },
  { id: "sex", label: "Пол", section: "СЕМЬЯ", scope: "person", core: true, kind: "select", options: ["Мужской", "Женский"] },
  { id: "education", label: "Образование", section: "СЕМЬЯ", scope: "person", core: true, kind: "select", options: ["Среднее", "Среднее специальное", "Незаконченное высшее", "Высшее", "Несколько высших", "Ученая степень"] },
  { id: "spouse_name", label: "ФИО супруга(и)", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "text" },
  { id: "spouse_birth_date", label: "Дата рождения супруга(и)", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "date" },
  { id: "spouse_phone", label: "Телефон супруга(и)", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "phone" },
  { id: "spouse_live_together", label: "Проживаете с супругом(ой)", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "select", options: ["Совместно", "Раздельно"] },
  { id: "marriage_contract", label: "Брачный договор / нотариальное согласие", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "select", options: ["Есть", "Нет", "Не заключался"] },
  { id: "children_count", label: "Количество детей", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "number" },
  { id: "dependents_info", label: "Иждивенцы (ФИО, дата рождения, адрес)", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "textarea", hint: "до 3 человек, по одной строке" },
  { id: "alimony_count", label: "Алименты: количество получателей", section: "СЕМЬЯ", block: "family_extra", scope: "person", kind: "number" },
  { id: "specialty", label: "Специальность", section: "СЕМЬЯ", block: "education_extra", scope: "person", kind: "text" },
  { id: "comments", label: "Комментарий клиента", section: "ПРОЧЕЕ", block: "misc", kind: "textarea" },
  { id: "bankruptcy", label: "Банкротство за 5 лет", section: "ПРОЧЕЕ", block: "misc", kind: "select", options: ["Нет", "Да"] },
  { id: "assets", label: "Активы (имущество)", section: "ПРОЧЕЕ", block: "assets", kind: "textarea", hint: "квартира, участок, авто… по одной строке" },
];

/** The set of all catalogue ids: the membership test of the pack validator and the registry. */
export const fieldIds: ReadonlySet<string> = new Set(fieldCatalogue.map((f) => f.id));

const byId = new Map(fieldCatalogue.map((f) => [f.id, f] as const));

/** The field of an id, or undefined (pseudo-fields such as "client.name" are not fields). */
export function fieldById(id: string): FieldDef | undefined {
  return byId.get(id);
}

/** The 29 core fields in catalogue order. */
export const coreFields: readonly FieldDef[] = fieldCatalogue.filter((f) => f.core === true);

/** The 68 person-scope fields in catalogue order. */
export const personFields: readonly FieldDef[] = fieldCatalogue.filter((f) => f.scope === "person");

/** The fields of one block in catalogue order; an unknown block id gives an empty list. */
export function fieldsOfBlock(blockId: string): FieldDef[] {
  return fieldCatalogue.filter((f) => f.block !== undefined && f.block === blockId);
}
