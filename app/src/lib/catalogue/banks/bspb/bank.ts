import { type BankRecord, plainConsentTitle } from "@/lib/catalogue/bankRecord";

export default {
  place: 10,
  name: "БСПБ",
  composition: "анкета + согласие",
  updated: "обновлено 12.11",
  wave: 1,
  acceptsElectronic: false,
  reason: "онлайн-заявка на сайте есть; эл. анкета по ипотеке не подтверждена (проверка 01.12)",
  printed: {
    formCode: "БСПБ · анкета заёмщика",
    docTitle: "Анкета заёмщика",
    channel: "подача через брокерский кабинет",
    consentTitle: plainConsentTitle,
  },
} satisfies BankRecord;
