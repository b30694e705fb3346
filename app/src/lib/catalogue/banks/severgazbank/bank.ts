import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 190,
  name: "Севергазбанк",
  composition: "анкета + согласие",
  updated: "ред. 07.10.2025",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкета подключена 30.11",
} satisfies BankRecord;
