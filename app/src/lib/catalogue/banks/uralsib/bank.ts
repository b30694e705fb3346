import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 110,
  name: "Уралсиб",
  composition: "анкета + согласие",
  updated: "анкета 03.12",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкета подключена 03.12 — форма 04072741",
} satisfies BankRecord;
