import { describe, expect, it } from "vitest";

import type { BankInfo } from "./bankRecord";
import { validateCarriedPack, validatePack } from "./packFormat";

const base = { bank_id: "x", version: "1", field_set: ["inn"], sections: [] as unknown[] };
const withRows = (...rows: unknown[]) => ({
  ...base,
  sections: [{ title: "Раздел", fields: rows }],
});

describe("validatePack", () => {
  it("accepts a minimal pack and the optional forms of instance and original", () => {
    expect(validatePack(base)).toEqual([]);
    for (const instance of ["", null, false, 0, "full", "name"]) {
      expect(validatePack({ ...base, instance }), String(instance)).toEqual([]);
    }
    expect(validatePack({ ...base, original: null })).toEqual([]);
    expect(validatePack({ ...base, sections: [{ title: "Без граф" }] })).toEqual([]);
    expect(
      validatePack(
        withRows({
          label: "Своё поле",
          field: "bank_own",
          card: true,
          kind: "select",
          options: ["a"],
        }),
      ),
    ).toEqual([]);
    expect(
      validatePack(
        withRows({ label: "Вручную", field: null }, { label: "ФИО", field: "client.name" }),
      ),
    ).toEqual([]);
    // Rows that print a part of a value or an amount in a unit of the bank's.
    expect(
      validatePack(
        withRows(
          { label: "Серия", field: "passport_series", part: "series" },
          { label: "Номер", field: "passport_series", part: "number", unit: null },
          { label: "Доход", field: "income_main", fallback: "income", unit: "thousand_rub" },
          { label: "Срок", field: "credit_term", unit: "years", part: null },
        ),
      ),
    ).toEqual([]);
    // A row that joins the card's parts into one line.
    expect(
      validatePack(
        withRows(
          { label: "Адрес", field: null, join: ["reg_index", "reg_region", "reg_house"] },
          { label: "Адрес", join: ["fact_city"], part: null, unit: null },
          { label: "Вручную", field: null, join: null },
        ),
      ),
    ).toEqual([]);
  });

  it.each<[string, unknown, string[]]>([
    ["null", null, ["пакет не объект"]],
    ["a text", "pack", ["пакет не объект"]],
    ["a list", [], ["нет bank_id", "нет version", "field_set пуст", "нет sections"]],
    ["a numeric bank_id", { ...base, bank_id: 7 }, ["нет bank_id"]],
    ["a blank version", { ...base, version: "  " }, ["нет version"]],
    ["an empty field_set", { ...base, field_set: [] }, ["field_set пуст"]],
    [
      "unknown field_set entries",
      { ...base, field_set: ["inn", "client.name", "nope", "nope"] },
      [
        "field_set: неизвестное поле «client.name»",
        "field_set: неизвестное поле «nope»",
        "field_set: неизвестное поле «nope»",
      ],
    ],
    ["an unknown instance", { ...base, instance: "all" }, ["неизвестный instance «all»"]],
    ["a blank original", { ...base, original: "   " }, ["original должен быть непустой строкой"]],
    ["a numeric original", { ...base, original: 5 }, ["original должен быть непустой строкой"]],
    [
      "sections that are not a list",
      { ...base, sections: {}, instance: "x" },
      ["неизвестный instance «x»", "нет sections"],
    ],
    [
      "a section without title",
      { ...base, sections: [{ title: "" }, 42] },
      ["секция без заголовка", "секция без заголовка"],
    ],
    [
      "an untitled section with an unlabelled row",
      { ...base, sections: [{ fields: [{ field: "inn" }] }] },
      ["секция без заголовка", "секция «»: графа без подписи"],
    ],
    ["a row that is no object", withRows("ФИО"), ["секция «Раздел»: графа без подписи"]],
    [
      "an unknown kind",
      withRows({ label: "Сумма", field: "income", kind: "currency" }),
      ["«Сумма»: неизвестный kind «currency»"],
    ],
    [
      "an unknown field",
      withRows({ label: "Рост", field: "height" }),
      ["«Рост»: неизвестное поле «height»"],
    ],
    [
      "a card row over a catalogue field",
      withRows({ label: "Пол", field: "sex", card: true }),
      ["«Пол»: пакет не может переопределить базовое поле «sex»"],
    ],
    [
      "two card rows with one new id",
      withRows(
        { label: "Первое", field: "own", card: true },
        { label: "Второе", field: "own", card: true },
      ),
      ["«Второе»: дубль нового поля «own»"],
    ],
    [
      "a pseudo-field as fallback",
      withRows({ label: "Доход", field: "income_main", fallback: "client.name" }),
      ["«Доход»: неизвестный fallback «client.name»"],
    ],
    [
      "a part the field has not, on its field or its fallback",
      withRows(
        { label: "Серия", field: "passport_code", part: "series" },
        { label: "Номер", field: "passport_series", part: "page" },
        { label: "Доход", field: "income_main", fallback: "income", part: "number" },
        { label: "Телефон", field: "client.phone", part: "number" },
        { label: "Вручную", field: null, part: "series" },
      ),
      [
        "«Серия»: у поля «passport_code» нет части «series»",
        "«Номер»: у поля «passport_series» нет части «page»",
        "«Доход»: у поля «income_main» нет части «number»",
        "«Доход»: у поля «income» нет части «number»",
        "«Телефон»: у поля «client.phone» нет части «number»",
        "«Вручную»: у поля «null» нет части «series»",
      ],
    ],
    [
      "a unit unknown, or one its field or fallback is not kept in",
      withRows(
        { label: "Доход", field: "income", unit: "usd" },
        { label: "Срок", field: "credit_term", unit: "thousand_rub" },
        { label: "Сумма", field: "loan_amount", unit: "years" },
        {
          label: "Доход",
          field: "income_main",
          fallback: "income_other_source",
          unit: "thousand_rub",
        },
      ),
      [
        "«Доход»: неизвестная единица «usd»",
        "«Срок»: поле «credit_term» не печатается в «thousand_rub»",
        "«Сумма»: поле «loan_amount» не печатается в «years»",
        "«Доход»: поле «income_other_source» не печатается в «thousand_rub»",
      ],
    ],
    [
      "a join that is no list of catalogue fields, or that a field or fallback stands beside",
      withRows(
        { label: "Пусто", field: null, join: [] },
        { label: "Строка", join: "reg_city" },
        { label: "Чужие", join: ["reg_city", "client.object", "nope", 7] },
        { label: "С полем", field: "reg_city", join: ["reg_index"] },
        { label: "С запасным", field: null, fallback: "reg_city", join: ["reg_index"] },
      ),
      [
        "«Пусто»: join должен быть непустым списком полей",
        "«Строка»: join должен быть непустым списком полей",
        "«Чужие»: неизвестное поле склейки «client.object»",
        "«Чужие»: неизвестное поле склейки «nope»",
        "«Чужие»: неизвестное поле склейки «7»",
        "«С полем»: графа со склейкой не берёт field и fallback",
        "«С запасным»: графа со склейкой не берёт field и fallback",
      ],
    ],
    [
      "row fields that are not a list",
      { ...base, sections: [{ title: "Раздел", fields: { label: "x" } }] },
      ["секция «Раздел»: fields должен быть списком"],
    ],
  ])("reports %s", (_name, value, messages) => {
    expect(validatePack(value)).toEqual(messages);
  });

  it("keeps checking after a fault and reports every rule in order", () => {
    const messages = validatePack({
      bank_id: "",
      version: 1,
      field_set: ["bad"],
      instance: "many",
      original: "",
      sections: [{ title: "", fields: [{ label: "", field: "zzz", kind: "k", fallback: "f" }] }],
    });
    expect(messages).toEqual([
      "нет bank_id",
      "нет version",
      "field_set: неизвестное поле «bad»",
      "неизвестный instance «many»",
      "original должен быть непустой строкой",
      "секция без заголовка",
      "секция «»: графа без подписи",
      "«»: неизвестный kind «k»",
      "«»: неизвестное поле «zzz»",
      "«»: неизвестный fallback «f»",
    ]);
  });
});

describe("validateCarriedPack", () => {
  // A bank's record as its folder "x" would hold it, and a pack that lies beside it.
  const record: BankInfo = {
    id: "x",
    name: "Банк Икс",
    composition: "анкета + согласие",
    updated: "обновлено 12.11",
    wave: 1,
    acceptsElectronic: true,
    reason: "разобран",
  };
  const noted: BankInfo = { ...record, originalNote: "бланк за логином банка" };
  const withOriginal = { ...base, original: "originals/x.pdf" };
  const noBlank = "нет original, а в записи банка «x» не сказано, почему бланка нет (originalNote)";

  it.each<[string, unknown, BankInfo | undefined]>([
    ["a pack with its blank", withOriginal, record],
    ["a pack without a blank whose bank says why", base, noted],
    ["a pack whose original is null, its bank saying why", { ...base, original: null }, noted],
  ])("accepts %s", (_name, pack, bank) => {
    expect(validateCarriedPack(pack, "x", bank)).toEqual([]);
  });

  it.each<[string, unknown, string, BankInfo | undefined, string[]]>([
    ["a pack without a blank whose bank does not say why", base, "x", record, [noBlank]],
    [
      "a pack whose original is null, its bank not saying why",
      { ...base, original: null },
      "x",
      record,
      [noBlank],
    ],
    [
      "a blank beside the note that there is none",
      withOriginal,
      "x",
      noted,
      [
        "есть original, а в записи банка «x» сказано, что бланка нет (originalNote): эту пометку библиотека не покажет",
      ],
    ],
    [
      "a pack in the folder of another bank",
      withOriginal,
      "y",
      { ...record, id: "y" },
      ["bank_id «x» не совпадает с папкой банка «y»"],
    ],
    [
      "a pack in a folder without a record",
      withOriginal,
      "x",
      undefined,
      ["банка «x» нет в каталоге: в его папке нет записи bank.ts"],
    ],
    [
      "a pack the format refuses, before the carried rules",
      { ...base, version: "", original: "  " },
      "x",
      noted,
      ["нет version", "original должен быть непустой строкой"],
    ],
    ["a value that is no pack", [], "x", record, validatePack([])],
  ])("refuses %s", (_name, pack, folder, bank, messages) => {
    expect(validateCarriedPack(pack, folder, bank)).toEqual(messages);
  });
});
