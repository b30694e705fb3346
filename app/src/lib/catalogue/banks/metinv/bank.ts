import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 140,
  name: "Металлинвестбанк",
  composition: "анкета + 2 согласия + характеристика",
  updated: "анкета 01.12",
  wave: 3,
  consents: 2,
  acceptsElectronic: false,
  reason: "анкета подключена 01.12 — расшифрована по бланку с 01.03.2025",
} satisfies BankRecord;
