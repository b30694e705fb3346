import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 90,
  name: "Россия",
  composition: "анкета + согласие",
  updated: "проверяем критерий",
  wave: 2,
  acceptsElectronic: false,
  reason: "не подтверждён приём в эл. виде",
} satisfies BankRecord;
