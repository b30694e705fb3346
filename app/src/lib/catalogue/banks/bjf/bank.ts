import type { BankRecord } from "@/lib/catalogue/bankRecord";

export default {
  place: 160,
  name: "БЖФ",
  composition: "анкета + согласие",
  updated: "по запросу тестировщика",
  wave: 3,
  acceptsElectronic: false,
  reason: "ипотечной анкеты нет — прислали форму потребкредитования (вопрос тестировщику)",
} satisfies BankRecord;
