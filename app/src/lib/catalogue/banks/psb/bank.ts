import { type BankRecord, consentWithCreditBureau } from "@/lib/catalogue/bankRecord";

export default {
  place: 50,
  name: "ПСБ",
  composition: "анкета + согласие",
  updated: "обновлено 10.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "гибрид: можно заполнить онлайн, подтверждение оригинала — по e-mail (разбор 29.11)",
  printed: {
    formCode: "ПСБ · анкета заёмщика",
    docTitle: "Анкета заёмщика",
    channel: "подача через личный кабинет",
    consentTitle: consentWithCreditBureau,
  },
} satisfies BankRecord;
