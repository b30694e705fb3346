import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 250,
  name: "ВТБ",
  composition: "анкета + согласие",
  updated: "обновлено 12.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "онлайн-заявка на сайте банка vtb.ru, вход в заявку по коду из SMS (разбор 29.11)",
  originalNote:
    "ВТБ не публикует PDF-бланк анкеты: структура переписана с электронной формы заявки на сайте vtb.ru",
  printed: {
    formCode: "Банк ВТБ · анкета заёмщика (ипотечное кредитование)",
    docTitle: "Анкета заёмщика",
    channel: "подача через кабинет партнёра",
    consentTitle:
      "Согласие на обработку персональных данных и получение кредитного отчёта из бюро кредитных историй",
  },
  electronicGroup: true,
} satisfies BankRecord;
