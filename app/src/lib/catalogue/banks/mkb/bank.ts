import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 70,
  name: "МКБ",
  composition: "анкета + согласие",
  updated: "анкета 03.12",
  wave: 2,
  acceptsElectronic: true,
  reason: "анкета подключена 03.12 — заявление-анкета ред. с 15.05.2026",
} satisfies BankRecord;
