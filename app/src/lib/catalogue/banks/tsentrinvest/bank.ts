import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 150,
  name: "Центр-Инвест",
  composition: "анкета + согласие",
  updated: "ред. 28.09.2026",
  wave: 3,
  acceptsElectronic: false,
  reason: "ПАО КБ «Центр-инвест» — анкета подключена 30.11",
} satisfies BankRecord;
