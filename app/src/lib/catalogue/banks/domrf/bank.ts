import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 270,
  name: "Дом.РФ",
  composition: "анкета + согласие",
  updated: "в работе",
  wave: 2,
  acceptsElectronic: true,
  reason: "публичной анкеты на сайте нет (проверено 03.12) — ждём бланк",
  electronicGroup: true,
} satisfies BankRecord;
