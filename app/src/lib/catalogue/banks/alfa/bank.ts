import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 260,
  name: "Альфа-Банк",
  composition: "анкета + согласие",
  updated: "анкета 03.12",
  wave: 2,
  acceptsElectronic: true,
  reason: "анкета подключена 03.12 — Версия №15 (распоряжение №900 от 01.06.2022)",
  electronicGroup: true,
} satisfies BankRecord;
