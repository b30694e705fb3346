import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 180,
  name: "Примсоцбанк",
  composition: "анкета + согласие",
  updated: "ред. 16.02.2026",
  wave: 3,
  acceptsElectronic: false,
  reason: "короткая форма — анкета подключена 30.11",
} satisfies BankRecord;
