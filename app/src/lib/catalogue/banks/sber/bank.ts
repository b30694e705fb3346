import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 240,
  name: "Сбербанк",
  composition: "анкета + согласие (Домклик)",
  updated: "обновлено 12.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "подача только электронно — Домклик (разбор 29.11)",
  originalNote:
    "Публичного оригинала нет: анкета за логином Домклика (запрос к форме отклонён WAF), структура не восстановлена",
  printed: {
    formCode: "ПАО Сбербанк · форма анкеты заёмщика (Домклик)",
    docTitle: "Анкета заёмщика",
    channel: "подача через Домклик",
    consentTitle: "Согласие на обработку персональных данных (ПАО Сбербанк / Домклик)",
  },
  electronicGroup: true,
} satisfies BankRecord;
