import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 210,
  name: "Татсоцбанк",
  composition: "анкета + согласие",
  updated: "по запросу тестировщика",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкеты нет — прислали только согласия (вопрос тестировщику)",
} satisfies BankRecord;
