import { type BankRecord, consentWithCreditBureau } from "@/lib/catalogue/bankRecord";

export default {
  place: 20,
  name: "ВБРР",
  composition: "анкета (с приложениями) + согласие",
  updated: "обновлено 12.11",
  wave: 1,
  acceptsElectronic: true,
  reason: "гибрид: онлайн-заявка на сайте, подпись анкеты — при обращении (разбор 29.11)",
  cardDefault: true,
  printed: {
    formCode: "ВБРР · анкета заёмщика",
    docTitle: "Анкета заёмщика",
    channel: "подача через брокерский портал",
    consentTitle: consentWithCreditBureau,
  },
} satisfies BankRecord;
