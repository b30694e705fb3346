import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 80,
  name: "Абсолют Банк",
  composition: "анкета + согласие",
  updated: "анкета 01.12",
  wave: 2,
  acceptsElectronic: true,
  reason: "онлайн-заявка + веб-анкета в кредитном кабинете (проверено 01.12)",
} satisfies BankRecord;
