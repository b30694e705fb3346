import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 120,
  name: "Зенит",
  composition: "анкета + согласие",
  updated: "по спросу",
  wave: 3,
  acceptsElectronic: false,
  reason: "анкету не разбирали — ждём запроса из СПб и Северо-Запада",
} satisfies BankRecord;
