import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 220,
  name: "Тимер Банк",
  composition: "анкета + согласие",
  updated: "ред. 08.09.2025",
  wave: 3,
  acceptsElectronic: false,
  reason: "АО «Тимер Банк», Казань — анкета подключена 30.11",
} satisfies BankRecord;
