import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 230,
  name: "АКБ Приморье",
  composition: "анкета + согласие",
  updated: "анкета 30.11",
  wave: 3,
  acceptsElectronic: false,
  reason: "Заявление-анкета заёмщика/поручителя — подключена 30.11",
} satisfies BankRecord;
