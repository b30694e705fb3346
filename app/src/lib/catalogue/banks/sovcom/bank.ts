import { type BankRecord, plainConsentTitle } from "@/lib/catalogue/bankRecord";

export default {
  place: 30,
  name: "Совкомбанк",
  composition: "анкета + согласие",
  updated: "обновлено 12.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "онлайн-заявка + выпуск КЭП в анкете (разбор 29.11)",
  printed: {
    formCode: "Совкомбанк · анкета заёмщика",
    docTitle: "Анкета заёмщика",
    channel: "подача через кабинет брокера",
    consentTitle: plainConsentTitle,
  },
} satisfies BankRecord;
