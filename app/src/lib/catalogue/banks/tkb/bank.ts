import { type BankRecord, plainConsentTitle } from "@/lib/catalogue/bankRecord";

export default {
  place: 40,
  name: "ТКБ",
  composition: "анкета (полная)",
  updated: "обновлено 11.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "онлайн-заявка + «безбумажный офис», эл. подпись (разбор 29.11)",
  printed: {
    formCode: "ТКБ · анкета заёмщика (полная)",
    docTitle: "Анкета заёмщика (полная)",
    channel: "подача через брокерский портал",
    consentTitle: plainConsentTitle,
  },
} satisfies BankRecord;
