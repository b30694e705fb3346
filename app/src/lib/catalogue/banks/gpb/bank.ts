import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 60,
  name: "Газпромбанк",
  composition: "анкета + согласие",
  updated: "в работе",
  wave: 2,
  acceptsElectronic: true,
  reason: "анкету пока не разбирали",
} satisfies BankRecord;
