import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 130,
  name: "РНКБ",
  composition: "анкета + согласие",
  updated: "по спросу",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкету не разбирали — ждём запроса; Крым",
} satisfies BankRecord;
