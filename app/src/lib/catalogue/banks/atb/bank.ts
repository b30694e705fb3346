import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 170,
  name: "АТБ",
  composition: "анкета + согласие",
  updated: "анкета 30.11",
  wave: 3,
  acceptsElectronic: false,
  reason: "«Азиатско-Тихоокеанский Банк» — анкета подключена 30.11",
} satisfies BankRecord;
