import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 200,
  name: "Сургутнефтегазбанк",
  composition: "анкета + согласие",
  updated: "анкета 30.11",
  wave: 3,
  acceptsElectronic: false,
  reason: "СНГБ — анкета подключена 30.11",
} satisfies BankRecord;
