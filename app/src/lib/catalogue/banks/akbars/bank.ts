import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 100,
  name: "Ак Барс",
  composition: "анкета + согласие",
  updated: "по спросу",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкету не разбирали — ждём запроса из Татарстана",
} satisfies BankRecord;
