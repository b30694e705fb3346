import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 280,
  name: "Т-Банк",
  composition: "анкета + согласие",
  updated: "в работе",
  wave: 2,
  acceptsElectronic: true,
  reason:
    "публичной анкеты нет — только онлайн-заявка (проверено 03.12), структура не расшифрована",
  electronicGroup: true,
} satisfies BankRecord;
