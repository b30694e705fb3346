import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { coreFields, fieldIds } from "./fieldCatalogue";
import { bankCatalogue } from "./domain";
import {
  clientPseudoFields,
  embeddedPacks,
  sectionRows,
  validatePack,
  type BankPack,
} from "./bankPacks";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";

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

describe("built-in packs", () => {
  const packs = embeddedPacks.banks as BankPack[];
  const core = coreFields.map((f) => f.id);
  const without = (...ids: string[]) => core.filter((id) => !ids.includes(id));

  const table: {
    bank: string;
    instance?: string;
    original: string | null;
    fieldSet: string[];
    sections: [string, number][];
    blank: number;
    pseudo: number;
    fallback: number;
  }[] = [
    {
      bank: "sber",
      original: null,
      fieldSet: core,
      sections: [],
      blank: 0,
      pseudo: 0,
      fallback: 0,
    },
    {
      bank: "vtb",
      instance: "name",
      original: null,
      fieldSet: without("work_phone", "employer_address", "payoff_date", "market_type"),
      sections: [
        ["Ваши условия", 12],
        ["Личные данные", 9],
        ["Ваше семейное положение", 6],
        ["Паспортные данные", 10],
        ["Адрес", 8],
        ["Занятость и доход", 11],
        ["Дополнительная информация", 4],
      ],
      blank: 18,
      pseudo: 4,
      fallback: 0,
    },
    {
      bank: "bspb",
      instance: "full",
      original: "originals/bspb.pdf",
      fieldSet: [
        ...without("birth_place", "payoff_date", "credit_purpose", "market_type", "sex"),
        "payment_date",
      ],
      sections: [
        ["Являюсь:", 1],
        ["I. Параметры кредита (заполняется только заемщиком)", 18],
        ["II. Место выдачи кредита (заполняется только заемщиком)", 1],
        ["III. Информация о партнере банка (заполняется только заемщиком)", 3],
        ["IV. Персональные данные заемщика / созаемщика", 11],
        ["Регистрационные данные заемщика / созаемщика", 9],
        ["Адрес проживания:", 6],
        ["Контактная информация заемщика / созаемщика", 4],
        ["Семейное положение заемщика / созаемщика", 2],
        ["Образование заемщика / созаемщика", 1],
        ["V. Трудоустройство заемщика (основное место работы)", 13],
        ["VI. Работа по совместительству", 13],
        ["VII. Доходы заемщика / созаемщика (среднемесячный размер, в тыс. руб.):", 6],
        [
          "Согласие на обработку ПДн и получение кредитного отчёта (стр. 5) — паспортная преамбула",
          6,
        ],
      ],
      blank: 30,
      pseudo: 3,
      fallback: 1,
    },
    {
      bank: "vbrr",
      instance: "name",
      original: "originals/vbrr.pdf",
      fieldSet: without(
        "passport_series",
        "passport_code",
        "passport_issue_date",
        "birth_place",
        "down_payment",
        "market_type",
        "sex",
      ),
      sections: [
        ["ИНФОРМАЦИЯ О КРЕДИТЕ", 12],
        ["СВЕДЕНИЯ О КЛИЕНТЕ", 7],
        ["ИНФОРМАЦИЯ ОБ ОСТАЛЬНЫХ УЧАСТНИКАХ КРЕДИТНОЙ СДЕЛКИ", 4],
        [
          "ОБЯЗАТЕЛЬСТВА, ПЛАНИРУЕМЫЕ К РЕФИНАНСИРОВАНИЮ/ПОГАШЕНИЮ ДО ВЫДАЧИ ЗАПРАШИВАЕМОГО КРЕДИТА",
          8,
        ],
        ["АДРЕС ПО МЕСТУ ФАКТИЧЕСКОГО ПРОЖИВАНИЯ", 8],
        ["КОНТАКТНАЯ ИНФОРМАЦИЯ", 3],
        ["ОБРАЗОВАНИЕ", 1],
        ["СЕМЕЙНОЕ ПОЛОЖЕНИЕ", 3],
        ["СВЕДЕНИЯ О ЗАНЯТОСТИ КЛИЕНТА", 8],
        ["ФИНАНСОВОЕ ПОЛОЖЕНИЕ КЛИЕНТА", 4],
        ["КОММЕНТАРИИ КЛИЕНТА", 1],
        ["ДОКУМЕНТ, УДОСТОВЕРЯЮЩИЙ ЛИЧНОСТЬ", 5],
        ["ДОПОЛНИТЕЛЬНАЯ ИНФОРМАЦИЯ", 11],
      ],
      blank: 26,
      pseudo: 4,
      fallback: 1,
    },
    {
      bank: "sovcom",
      instance: "full",
      original: "originals/sovcom.pdf",
      fieldSet: without("work_phone", "payoff_date", "market_type"),
      sections: [
        ["ЗАЯВЛЕНИЕ-АНКЕТА на получение ипотечного кредита", 17],
        ["ЗАВЕРЕНИЯ И СОГЛАСИЯ ЗАЁМЩИКА/СОЗАЁМЩИКА", 1],
        ["Дополнительная контактная информация", 3],
        ["1. ЗАЯВЛЕНИЕ", 4],
        ["1.1. ПРОГРАММА КРЕДИТОВАНИЯ", 1],
        ["1.2. ОПЦИИ", 6],
        ["1.3. ОБЪЕКТЫ НЕДВИЖИМОСТИ", 3],
        ["1.4. СТРАХОВАНИЕ", 3],
        ["2. ЛИЧНАЯ ИНФОРМАЦИЯ ЗАЁМЩИКА/СОЗАЁМЩИКА", 12],
        ["3. ИНФОРМАЦИЯ ОБ АКТИВАХ ЗАЁМЩИКА/СОЗАЁМЩИКА", 1],
        ["4. ИНФОРМАЦИЯ О ЗАНЯТОСТИ, ДОХОДАХ И РАСХОДАХ", 18],
      ],
      blank: 12,
      pseudo: 2,
      fallback: 1,
    },
    {
      bank: "tkb",
      instance: "full",
      original: "originals/tkb.pdf",
      fieldSet: without("passport_code", "birth_place", "work_phone", "payoff_date", "sex"),
      sections: [
        ["1. ПЕРСОНАЛЬНЫЕ ДАННЫЕ", 11],
        ["2. ПАРАМЕТРЫ ЗАПРАШИВАЕМОГО КРЕДИТА", 10],
        ["3. ИНФОРМАЦИЯ О ЗАНЯТОСТИ", 16],
        ["4. ИНФОРМАЦИЯ О ДОХОДАХ И РАСХОДАХ", 5],
        ["СОГЛАСИЕ КЛИЕНТА", 10],
      ],
      blank: 10,
      pseudo: 4,
      fallback: 1,
    },
    {
      bank: "psb",
      instance: "name",
      original: "originals/psb.pdf",
      fieldSet: [...without("work_phone", "down_payment", "payoff_date", "sex"), "loan_amount"],
      sections: [
        ["1. Информация о запрашиваемом кредите", 8],
        ["2. Персональные данные Заемщика", 30],
        ["3. Дополнительная информация", 9],
        ["4. Информация о работодателе Заемщика", 13],
        ["5. Информация о финансовом положении Заемщика", 4],
      ],
      blank: 12,
      pseudo: 4,
      fallback: 0,
    },
  ];

  it("are the seven packs in stored order, all accepted by the validator", () => {
    expect(packs.map((p) => p.bank_id)).toEqual(table.map((t) => t.bank));
    for (const pack of packs) expect(validatePack(pack), pack.bank_id).toEqual([]);
  });

  it("agree with the bank catalogue, and every pack file of the program is one of them", () => {
    // The files carried in bankpacks/, each named after its bank.
    const files = import.meta.glob<unknown>("./bankpacks/*.json", {
      eager: true,
      import: "default",
    });
    const byFile = Object.entries(files).map(([file, pack]) => [
      file.replace(/^.*\/(.*)\.json$/, "$1"),
      (pack as BankPack).bank_id,
    ]);
    expect(byFile.map(([file]) => file).sort()).toEqual(packs.map((p) => p.bank_id).sort());
    for (const [file, bankId] of byFile) expect(bankId, file).toBe(file);

    for (const pack of packs) {
      const bank = bankCatalogue.find((b) => b.id === pack.bank_id);
      expect(bank, pack.bank_id).toBeDefined();
      // The library offers the pack's blank, or says why there is none: never both, never neither.
      expect(bank?.originalNote === undefined, pack.bank_id).toBe(
        typeof pack.original === "string",
      );
    }
  });

  it.each(table)("$bank matches its structure", (t) => {
    const pack = packs.find((p) => p.bank_id === t.bank)!;
    const rows = pack.sections.flatMap(sectionRows);
    expect(pack.version).toBe("2026.11.29.1");
    expect(pack.sig).toBeNull();
    expect(pack.instance).toBe(t.instance);
    expect(pack.original).toBe(t.original);
    expect(pack.field_set).toEqual(t.fieldSet);
    expect(pack.sections.map((s) => [s.title, sectionRows(s).length])).toEqual(t.sections);
    expect(rows.filter((r) => r.field === null)).toHaveLength(t.blank);
    expect(rows.filter((r) => clientPseudoFields.includes(r.field ?? ""))).toHaveLength(t.pseudo);
    const fallbacks = rows.filter((r) => r.fallback !== undefined);
    expect(fallbacks).toHaveLength(t.fallback);
    for (const r of fallbacks) expect([r.field, r.fallback]).toEqual(["income_main", "income"]);
    for (const r of rows) {
      expect(r.card, r.label).toBeUndefined();
      expect(r.label.trim(), pack.bank_id).not.toBe("");
      if (r.field !== null)
        expect(fieldIds.has(r.field!) || clientPseudoFields.includes(r.field!), r.label).toBe(true);
    }
    expect(Object.keys(pack)).toEqual(
      [
        "bank_id",
        "version",
        "form_code",
        "edition",
        "source",
        "original",
        "field_set",
        "instance",
        "sections",
        "notes",
        "sig",
      ].filter((k) => k !== "instance" || t.instance !== undefined),
    );
  });

  it("carry the tkb form as published, one card value filling several rows", () => {
    const tkb = packs.find((p) => p.bank_id === "tkb")!;
    const rows = tkb.sections.flatMap(sectionRows);
    expect(tkb.edition).toBe("2026-11-29 (дата скачивания)");
    expect(tkb.form_code).toBe("");
    expect(rows[0]).toEqual({
      label: "ФИО (полностью)",
      field: "client.name",
      kind: "text",
      note: "зарезервированный id (ФИО заёмщика)",
    });
    expect(rows[37]).toEqual({
      label: "По основному месту",
      field: "income_main",
      kind: "money",
      note: "РУБ.",
      fallback: "income",
    });
    expect(rows.filter((r) => r.field === "passport_series").map((r) => r.label)).toEqual([
      "СЕРИЯ",
      "НОМЕР",
    ]);
    for (const id of ["client.name", "client.phone", "inn", "snils", "email"]) {
      expect(
        rows.filter((r) => r.field === id),
        id,
      ).toHaveLength(2);
    }
    const psb = packs.find((p) => p.bank_id === "psb")!;
    const sber = packs.find((p) => p.bank_id === "sber")!;
    expect(psb.form_code).toBe("anketa_grazhdansk");
    expect(sber.edition).toBe("нет публичной редакции");
    expect(sber.sections).toEqual([]);
  });
});

describe("pack registry", () => {
  type Registry = typeof import("./bankPacks");
  let registry: Registry;
  let reply: () => Promise<unknown>;

  const envelope = (path: string, pack: unknown, original: string | null = null) => ({
    path,
    payload: typeof pack === "string" ? pack : JSON.stringify(pack),
    sha256: "0".repeat(64),
    original,
  });
  const tkbPack = (version: string, extra: object = {}) => ({
    bank_id: "tkb",
    version,
    field_set: ["inn", "snils"],
    instance: "name",
    original: "originals/tkb-new.pdf",
    sections: [],
    ...extra,
  });

  beforeEach(async () => {
    vi.resetModules();
    registry = await import("./bankPacks");
    reply = () => Promise.resolve([]);
    installFakeBridge({ load_bankpacks: () => reply() });
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    removeFakeBridge();
  });

  it("answers from the built-in packs before any reload", () => {
    expect(registry.getPack("tkb")?.version).toBe("2026.11.29.1");
    expect(registry.knownVersions()).toEqual(
      Object.fromEntries(
        ["sber", "vtb", "bspb", "vbrr", "sovcom", "tkb", "psb"].map((id) => [id, "2026.11.29.1"]),
      ),
    );
    expect(registry.packFieldSet("gpb")).toBeUndefined();
    expect(registry.packInfo("gpb")).toBeUndefined();
    expect(registry.extraCardFields("gpb")).toEqual([]);
    expect(
      ["sber", "vtb", "bspb", "psb"].map((id) => [
        registry.packInstanceMode(id),
        registry.packOriginal(id),
      ]),
    ).toEqual([
      [undefined, undefined],
      ["name", undefined],
      ["full", "originals/bspb.pdf"],
      ["name", "originals/psb.pdf"],
    ]);
    expect(registry.packFieldSet("vtb")).toHaveLength(25);
    expect(registry.packInfo("sber")).toMatchObject({
      version: "2026.11.29.1",
      edition: "нет публичной редакции",
    });
  });

  it("lets a downloaded pack replace the built-in one whatever its version", async () => {
    reply = () =>
      Promise.resolve([
        envelope("/cache/tkb/pack.json", tkbPack("2020.01.01.1"), "/cache/tkb/original/tkb.pdf"),
      ]);
    expect(await registry.reloadPacks()).toEqual({ loaded: 1, errors: 0 });
    expect(registry.getPack("tkb")?.version).toBe("2020.01.01.1");
    expect(registry.packFieldSet("tkb")).toEqual(["inn", "snils"]);
    expect(registry.packInstanceMode("tkb")).toBe("name");
    expect(registry.packOriginal("tkb")).toBe("originals/tkb-new.pdf");
    expect(registry.localOriginal("tkb")).toBe("/cache/tkb/original/tkb.pdf");
    expect(registry.knownVersions().tkb).toBe("2020.01.01.1");
    expect(registry.knownVersions().psb).toBe("2026.11.29.1");
  });

  it("registers a pack under its own bank id whatever folder it lies in", async () => {
    reply = () =>
      Promise.resolve([envelope("/cache/vtb/pack.json", { ...tkbPack("9"), bank_id: "psb" })]);
    await registry.reloadPacks();
    expect(registry.getPack("psb")?.version).toBe("9");
    expect(registry.getPack("vtb")?.version).toBe("2026.11.29.1");
  });

  it("ignores payloads that are not JSON or fail validation and keeps the earlier good pack", async () => {
    reply = () => Promise.resolve([envelope("/c/tkb.json", tkbPack("3.0"), "/c/tkb.pdf")]);
    await registry.reloadPacks();
    reply = () =>
      Promise.resolve([
        envelope("/c/a.json", "{not json"),
        envelope("/c/tkb.json", tkbPack("4.0", { field_set: ["client.name"], instance: "all" })),
        envelope("/c/gpb.json", { ...tkbPack("1.0"), bank_id: "gpb" }),
      ]);
    expect(await registry.reloadPacks()).toEqual({ loaded: 2, errors: 2 });
    expect(registry.packRejections()).toEqual([
      "/c/a.json: не JSON",
      "/c/tkb.json: field_set: неизвестное поле «client.name»; неизвестный instance «all»",
    ]);
    expect(console.warn).toHaveBeenCalledWith(
      "[bankpack] пакеты отклонены:",
      registry.packRejections(),
    );
    expect(registry.getPack("tkb")?.version).toBe("3.0");
    expect(registry.localOriginal("tkb")).toBe("/c/tkb.pdf");
    expect(registry.getPack("gpb")?.version).toBe("1.0");

    reply = () => Promise.resolve([envelope("/c/tkb.json", tkbPack("5.0"))]);
    expect(await registry.reloadPacks()).toEqual({ loaded: 2, errors: 0 });
    expect(registry.localOriginal("tkb")).toBeUndefined();
  });

  it("takes the later file when two carry the same bank", async () => {
    reply = () =>
      Promise.resolve([envelope("/c/a.json", tkbPack("2")), envelope("/c/b.json", tkbPack("1"))]);
    await registry.reloadPacks();
    expect(registry.getPack("tkb")?.version).toBe("1");
  });

  it("keeps what it held when the cache cannot be read", async () => {
    reply = () =>
      Promise.resolve([envelope("/c/tkb.json", tkbPack("3.0")), envelope("/c/x.json", "{")]);
    await registry.reloadPacks();
    expect(registry.packRejections()).toEqual(["/c/x.json: не JSON"]);
    reply = () => Promise.reject("публичный ключ BankPack не 32 байта");
    expect(await registry.reloadPacks()).toEqual({ loaded: 0, errors: 1 });
    expect(console.warn).toHaveBeenCalledWith(
      "[bankpack] не удалось прочитать пакеты:",
      "публичный ключ BankPack не 32 байта",
    );
    expect(registry.getPack("tkb")?.version).toBe("3.0");
    expect(registry.packRejections()).toEqual([]);
  });

  it("lists bank-specific card fields in form order and refuses a pack that defines one twice", async () => {
    const cardRow = (label: string, field: string | null, extra: object = {}) => ({
      label,
      field,
      card: true,
      ...extra,
    });
    const pack = (rows: object[]) => ({
      ...tkbPack("2"),
      sections: [
        {
          title: "Банк",
          fields: [
            cardRow("Зарплатный клиент", "salary_client", {
              kind: "select",
              options: ["Да", "Нет", 3],
            }),
            { label: "ИНН", field: "inn" },
          ],
        },
        { title: "Ещё", fields: rows },
      ],
    });
    reply = () =>
      Promise.resolve([envelope("/c/tkb.json", pack([cardRow("Повтор", "salary_client")]))]);
    await registry.reloadPacks();
    expect(registry.extraCardFields("tkb")).toEqual([]);

    reply = () =>
      Promise.resolve([
        envelope("/c/tkb.json", pack([cardRow("Офис", "office"), cardRow("Вручную", null)])),
      ]);
    await registry.reloadPacks();
    expect(registry.extraCardFields("tkb")).toEqual([
      {
        id: "salary_client",
        label: "Зарплатный клиент",
        section: "ПОЛЕ БАНКА TKB",
        kind: "select",
        options: ["Да", "Нет"],
      },
      { id: "office", label: "Офис", section: "ПОЛЕ БАНКА TKB", kind: "text" },
    ]);
  });

  it("announces a reload with the window event", () => {
    const seen: string[] = [];
    window.addEventListener("vellumark-bankpacks", (e) => seen.push(e.type), { once: true });
    registry.announcePacksReloaded();
    expect(seen).toEqual(["vellumark-bankpacks"]);
  });
});
