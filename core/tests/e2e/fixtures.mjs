// Data shared by the window tests and benchmarks of the pages.

import { execFileAsync } from "./program.mjs";

/** Writes a recognition fixture (`render_scan` of the build: passport-png, statement-pdf, ...). */
export const renderScan = (kind, file) =>
  execFileAsync(process.env.VELLUMARK_RENDER_SCAN, [kind, file]);

/** A card filled for every connected bank, with no value left at its sample. */
export const filledValues = {
  passport_series: "65 04 123456",
  passport_code: "660-004",
  passport_issue_date: "14.04.2005",
  birth_place: "г. Свердловск",
  reg_region: "Свердловская область",
  reg_city: "Екатеринбург",
  reg_street: "ул. Малышева",
  reg_house: "д. 51, кв. 17",
  email: "lebedev.p@mail.ru",
  work_phone: "+7 (343) 210-55-00",
  inn: "667101234567",
  snils: "123-456-789 01",
  employer: "ООО «Уральская строительная компания»",
  position: "ведущий инженер-конструктор",
  employment_type: "По найму",
  work_experience: "6 лет 3 мес.",
  employer_address: "г. Екатеринбург, ул. Ленина, д. 24",
  income: "142 000 ₽/мес",
  object_price: "8 450 000 ₽",
  down_payment: "2 500 000 ₽",
  credit_term: "300",
  payoff_date: "01.06.2050",
  payment_date: "15",
  loan_amount: "5 950 000 ₽",
  credit_purpose: "Приобретение готовой недвижимости",
  property_type: "Квартира",
  market_type: "Вторичный",
  marital_status: "Женат",
  birth_date: "12.03.1985",
  sex: "Мужской",
  education: "Высшее",
};
