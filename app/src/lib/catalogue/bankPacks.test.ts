import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { coreFields, fieldIds } from "./fieldCatalogue";
import { bankCatalogue, findBank } from "./bankCatalogue";
import {
  clientPseudoFields,
  sectionRows,
  validateCarriedPack,
  type BankPack,
  type PackRow,
} from "./packFormat";
import { carriedPacks } from "./bankPacks";
import { coreFieldDefaults } from "./coreFieldDefaults";
import { catalogueFieldRow, printedValue } from "./rowValues";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";

describe("carried packs", () => {
  const packs = carriedPacks.map(({ pack }) => pack as BankPack);
  const core = coreFields.map((f) => f.id);
  const without = (...ids: string[]) => core.filter((id) => !ids.includes(id));

  const table: {
    bank: string;
    instance?: string;
    original: string | null;
    fieldSet: string[];
    sections: [string, number][];
    /** Rows with `field` null; `joined` of them are filled by joining card fields. */
    blank: number;
    joined: number;
    pseudo: number;
    fallback: number;
    /** The pack's version: a pack whose printing changed carries a new one. */
    version: string;
  }[] = [
    {
      bank: "sber",
      original: null,
      fieldSet: core,
      sections: [],
      blank: 0,
      joined: 0,
      pseudo: 0,
      fallback: 0,
      version: "2026.11.29.1",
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
      joined: 1,
      pseudo: 4,
      fallback: 0,
      version: "2026.12.16.1",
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
      joined: 1,
      pseudo: 3,
      fallback: 1,
      version: "2026.12.16.1",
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
      joined: 1,
      pseudo: 4,
      fallback: 1,
      version: "2026.12.16.1",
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
      joined: 0,
      pseudo: 2,
      fallback: 1,
      version: "2026.12.16.1",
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
      joined: 2,
      pseudo: 4,
      fallback: 1,
      version: "2026.12.16.1",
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
      joined: 0,
      pseudo: 4,
      fallback: 0,
      version: "2026.12.16.1",
    },
  ];

  it("are every pack.json of the bank folders, each accepted as its folder's bank's pack", () => {
    const files = Object.keys(import.meta.glob("./banks/*/*.json"));
    expect(carriedPacks.map(({ folder }) => `./banks/${folder}/pack.json`).sort()).toEqual(
      files.sort(),
    );
    for (const { folder, pack } of carriedPacks) {
      expect(validateCarriedPack(pack, folder, findBank(folder)), folder).toEqual([]);
      const { version, original, sig } = pack as BankPack;
      // The program's own packs are dated, and their blanks lie on the mirror under the bank's id.
      expect(version, folder).toMatch(/^\d{4}\.\d{2}\.\d{2}\.\d+$/);
      if (original !== null) expect(original, folder).toBe(`originals/${folder}.pdf`);
      expect(sig, folder).toBeNull();
    }
  });

  it.each(table)("$bank matches its structure", (t) => {
    const pack = packs.find((p) => p.bank_id === t.bank);
    if (!pack) throw new Error(`no carried pack of ${t.bank}`);
    const rows = pack.sections.flatMap(sectionRows);
    expect(pack.version).toBe(t.version);
    expect(pack.sig).toBeNull();
    expect(pack.instance).toBe(t.instance);
    expect(pack.original).toBe(t.original);
    expect(pack.field_set).toEqual(t.fieldSet);
    expect(pack.sections.map((s) => [s.title, sectionRows(s).length])).toEqual(t.sections);
    expect(rows.filter((r) => r.field === null)).toHaveLength(t.blank);
    expect(rows.filter((r) => r.join !== undefined)).toHaveLength(t.joined);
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

  // What of a carried pack decides what its forms print and what readiness asks of a card, as a
  // digest recorded beside the pack's version. The shelf and the bank library tell packs apart
  // by their version alone, so a change of any of it must come with a new version: the digest
  // changing while the version stays fails here. A row counts with every property it has but its
  // tooltip, so a property rows learn later counts without being named here, and with what it
  // prints of values typed as brokers type them, so a changed rule of a part or a unit (a term
  // of 246 months in a box in years) counts too. A form without rows of its own counts the core
  // fields it prints under their catalogue labels.
  const typedValues = [
    ...["240", "246", "6", "20 лет", "20 лет 6 мес.", "246 месяцев", "двадцать лет"],
    ...["185 000 ₽/мес", "185 500", "185 000 ₽/год"],
    ...["4518 123456", "45 18 № 123456", "4518 12345"],
  ];
  const printedOf = (row: PackRow, heading: string) =>
    [row.field, row.fallback].flatMap((field) =>
      typeof field === "string" && fieldIds.has(field)
        ? [typedValues.map((typed) => printedValue(row, field, typed, heading) ?? null)]
        : [],
    );
  const printedRow = (row: PackRow, heading: string) => [
    ...Object.entries(row)
      .filter(([key, value]) => key !== "note" && value !== undefined && value !== null)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
    printedOf(row, heading),
  ];
  const printing = (pack: BankPack) =>
    createHash("sha256")
      .update(
        JSON.stringify([
          pack.form_code ?? null,
          pack.edition ?? null,
          pack.field_set,
          pack.instance ?? null,
          pack.sections.length > 0
            ? pack.sections.map((section) => [
                section.title,
                sectionRows(section).map((row) => printedRow(row, section.title)),
              ])
            : coreFieldDefaults.map((field) => printedRow(catalogueFieldRow(field), "")),
        ]),
      )
      .digest("hex")
      .slice(0, 16);
  const printedAs: Readonly<Record<string, string>> = {
    sber: "2026.11.29.1 21a11e4013c00100",
    vtb: "2026.12.16.1 8ecbe839d269726f",
    bspb: "2026.12.16.1 14e6a9893879bee4",
    vbrr: "2026.12.16.1 f8a93ea445d34222",
    sovcom: "2026.12.16.1 827512a9a9634943",
    tkb: "2026.12.16.1 cdb26d7fadc60458",
    psb: "2026.12.16.1 2be9b5d5c137dd75",
  };

  it("carry a new version whenever what they print changes", () => {
    expect(Object.keys(printedAs).sort()).toEqual(carriedPacks.map(({ folder }) => folder).sort());
    for (const { folder, pack } of carriedPacks) {
      const { version } = pack as BankPack;
      const [recordedVersion, recordedDigest] = printedAs[folder].split(" ");
      const digest = printing(pack as BankPack);
      if (version === recordedVersion) {
        expect(
          digest,
          `the pack of ${folder} prints otherwise than its version ${version} did: give it a new version and record it here with its digest`,
        ).toBe(recordedDigest);
      } else {
        expect(
          `${version} ${digest}`,
          `the pack of ${folder} has a new version: record it here with its digest`,
        ).toBe(printedAs[folder]);
      }
    }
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
  /** The version of the pack the program carries for the bank. */
  const carriedVersion = (bankId: string) =>
    (carriedPacks.find(({ folder }) => folder === bankId)!.pack as BankPack).version;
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

  it("answers from the carried packs before any reload", () => {
    expect(registry.getPack("tkb")?.version).toBe(carriedVersion("tkb"));
    expect(registry.knownVersions()).toEqual(
      Object.fromEntries(
        carriedPacks.map(({ folder, pack }) => [folder, (pack as BankPack).version]),
      ),
    );
    expect(registry.banksWithPack().map((bank) => bank.id)).toEqual(
      bankCatalogue.filter((bank) => bank.id in registry.knownVersions()).map((bank) => bank.id),
    );
    const withoutPack = bankCatalogue.find((bank) => !registry.hasPack(bank.id));
    if (!withoutPack) throw new Error("every bank has a pack: no bank to ask about none");
    expect(registry.getPack(withoutPack.id)).toBeUndefined();
    expect(registry.packFieldSet(withoutPack.id)).toBeUndefined();
    expect(registry.packInfo(withoutPack.id)).toBeUndefined();
    expect(registry.extraCardFields(withoutPack.id)).toEqual([]);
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

  it("leaves out a carried pack that has no blank once its bank stops saying why", async () => {
    // The carried pack without an original, and its bank's record without the note on why.
    const blankless = carriedPacks.find(({ pack }) => (pack as BankPack).original === null);
    if (!blankless) throw new Error("no carried pack without a blank");
    const { folder } = blankless;
    vi.resetModules();
    vi.doMock("./bankCatalogue", async (importOriginal) => {
      const real = await importOriginal<typeof import("./bankCatalogue")>();
      return {
        ...real,
        findBank: (id: string) => {
          const bank = real.findBank(id);
          return bank && id === folder ? { ...bank, originalNote: undefined } : bank;
        },
      };
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      const planted = await import("./bankPacks");
      expect(planted.getPack(folder)).toBeUndefined();
      expect(planted.hasPack("tkb")).toBe(true);
      expect(error).toHaveBeenCalledWith(
        "[bankpack] встроенный пакет не прошёл валидацию:",
        folder,
        [`нет original, а в записи банка «${folder}» не сказано, почему бланка нет (originalNote)`],
      );
    } finally {
      vi.doUnmock("./bankCatalogue");
    }
  });

  // Of a bank's cached pack and the carried one the newer prints, and the shelf is told its
  // version; the cached one stays registered, so a newer carried pack never needs the cache.
  it.each<[string, (carried: string) => string, "cached" | "carried"]>([
    [
      "an older cached pack (before an update that mended the form)",
      () => "2026.11.29.1",
      "carried",
    ],
    [
      "an older cached pack with more parts",
      (v) => `${v.split(".").slice(0, 3).join(".")}.0.9`,
      "carried",
    ],
    ["a newer cached pack", () => "2026.12.20.1", "cached"],
    ["a cached pack newer by number", (v) => v.replace(/\.1$/, ".10"), "cached"],
    ["a cached pack older by number though later as text", () => "2026.12.9.1", "carried"],
    ["a cached pack of the same version", (v) => v, "carried"],
    ["a cached pack of the same version written otherwise", (v) => `${v}.0`, "carried"],
  ])("with %s, prints the %s one and tells the shelf its version", async (_case, version, used) => {
    const carried = carriedVersion("tkb");
    const cached = version(carried);
    reply = () =>
      Promise.resolve([
        envelope("/cache/tkb/pack.json", tkbPack(cached), "/cache/tkb/original/tkb.pdf"),
      ]);
    expect(await registry.reloadPacks()).toEqual({ loaded: 1, errors: 0 });
    const inUse = used === "cached" ? cached : carried;
    expect(registry.getPack("tkb")?.version).toBe(inUse);
    expect(registry.packInfo("tkb")?.version).toBe(inUse);
    expect(registry.knownVersions().tkb).toBe(inUse);
    // Everything the registry answers of the bank comes from that one pack.
    const fromCache = used === "cached";
    const carriedTkb = carriedPacks.find(({ folder }) => folder === "tkb")!.pack as BankPack;
    expect(registry.packFieldSet("tkb")).toEqual(
      fromCache ? ["inn", "snils"] : carriedTkb.field_set,
    );
    expect(registry.packInstanceMode("tkb")).toBe(fromCache ? "name" : "full");
    expect(registry.packOriginal("tkb")).toBe(
      fromCache ? "originals/tkb-new.pdf" : "originals/tkb.pdf",
    );
    // The blank the shelf sent is the bank's whichever pack prints.
    expect(registry.localOriginal("tkb")).toBe("/cache/tkb/original/tkb.pdf");
    expect(registry.knownVersions().psb).toBe(carriedVersion("psb"));
  });

  it("registers a pack under its own bank id whatever folder it lies in", async () => {
    reply = () =>
      Promise.resolve([envelope("/cache/vtb/pack.json", { ...tkbPack("2099.9"), bank_id: "psb" })]);
    await registry.reloadPacks();
    expect(registry.getPack("psb")?.version).toBe("2099.9");
    expect(registry.getPack("vtb")?.version).toBe(carriedVersion("vtb"));
  });

  it("ignores payloads that are not JSON or fail validation and keeps the earlier good pack", async () => {
    reply = () => Promise.resolve([envelope("/c/tkb.json", tkbPack("2099.3"), "/c/tkb.pdf")]);
    await registry.reloadPacks();
    reply = () =>
      Promise.resolve([
        envelope("/c/a.json", "{not json"),
        envelope("/c/tkb.json", tkbPack("2099.4", { field_set: ["client.name"], instance: "all" })),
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
    expect(registry.getPack("tkb")?.version).toBe("2099.3");
    expect(registry.localOriginal("tkb")).toBe("/c/tkb.pdf");
    expect(registry.getPack("gpb")?.version).toBe("1.0");
    expect(registry.knownVersions().gpb).toBe("1.0");

    reply = () => Promise.resolve([envelope("/c/tkb.json", tkbPack("2099.5"))]);
    expect(await registry.reloadPacks()).toEqual({ loaded: 2, errors: 0 });
    expect(registry.localOriginal("tkb")).toBeUndefined();
  });

  // A pack whose row names a unit this release does not know: the validator refuses it whole.
  const unknownUnit = (pack: object) => ({
    ...pack,
    sections: [
      { title: "Кредит", fields: [{ label: "Срок кредита", field: "credit_term", unit: "weeks" }] },
    ],
  });
  const unknownUnitReason = "«Срок кредита»: неизвестная единица «weeks»";

  // [case, the reloads (each a pack, refused unless false), bank, what prints instead: the carried
  // pack, a version taken earlier, "none", or undefined when the refusal is not told].
  it.each<[string, [object, boolean?][], string, string | undefined]>([
    ["newer than the carried pack", [[tkbPack("2099.1")]], "tkb", "carried"],
    [
      "newer than a pack taken earlier in this session",
      [[tkbPack("2099.1"), false], [tkbPack("2099.2")]],
      "tkb",
      "2099.1",
    ],
    [
      "older than the carried pack, which prints anyway",
      [[tkbPack("2026.11.29.1")]],
      "tkb",
      undefined,
    ],
    ["of a bank that has no other pack", [[{ ...tkbPack("1.0"), bank_id: "gpb" }]], "gpb", "none"],
  ])(
    "tells of a refused download %s, and what prints instead",
    async (_case, reloads, bankId, instead) => {
      // Each reload reads the one file of the bank; the last one's pack is refused.
      for (const [i, [pack, refuse = true]] of reloads.entries()) {
        const payload = refuse ? unknownUnit(pack) : pack;
        reply = () => Promise.resolve([envelope(`/c/${bankId}.json`, payload)]);
        expect((await registry.reloadPacks()).errors, `reload ${i + 1}`).toBe(refuse ? 1 : 0);
      }
      const { version } = reloads.at(-1)![0] as { version: string };
      expect(registry.printsDownloadedPack(bankId, version)).toBe(false);
      if (instead === undefined) {
        expect(registry.refusedPack(bankId)).toBeUndefined();
        expect(registry.refusedPacks()).toEqual([]);
        return;
      }
      const refused = {
        bankId,
        version,
        reasons: unknownUnitReason,
        ...(instead === "none"
          ? {}
          : instead === "carried"
            ? { instead: { version: carriedVersion(bankId), carried: true } }
            : { instead: { version: instead, carried: false } }),
      };
      expect(registry.refusedPack(bankId)).toEqual(refused);
      expect(registry.refusedPacks()).toEqual([refused]);
    },
  );

  it("says which downloaded pack prints now, and forgets a refusal once the file is good", async () => {
    reply = () =>
      Promise.resolve([
        envelope("/c/a.json", "{not json"),
        envelope("/c/psb.json", { ...tkbPack("2026.11.29.1"), bank_id: "psb" }),
        envelope("/c/tkb.json", tkbPack("2099.1")),
      ]);
    await registry.reloadPacks();
    // Taken and newer than the carried pack; taken but older; never downloaded; a file that is no
    // JSON names no bank.
    expect(registry.printsDownloadedPack("tkb", "2099.1")).toBe(true);
    expect(registry.printsDownloadedPack("tkb", "2099.1.0")).toBe(true);
    expect(registry.printsDownloadedPack("tkb", "2099.2")).toBe(false);
    expect(registry.printsDownloadedPack("psb", "2026.11.29.1")).toBe(false);
    expect(registry.printsDownloadedPack("vtb", carriedVersion("vtb"))).toBe(false);
    expect(registry.refusedPacks()).toEqual([]);

    reply = () => Promise.resolve([envelope("/c/tkb.json", unknownUnit(tkbPack("2099.2")))]);
    await registry.reloadPacks();
    expect(registry.refusedPack("tkb")?.instead).toEqual({ version: "2099.1", carried: false });
    reply = () => Promise.resolve([envelope("/c/tkb.json", tkbPack("2099.2"))]);
    await registry.reloadPacks();
    expect(registry.refusedPack("tkb")).toBeUndefined();
    expect(registry.printsDownloadedPack("tkb", "2099.2")).toBe(true);
  });

  it("takes the later file when two carry the same bank", async () => {
    reply = () =>
      Promise.resolve([
        envelope("/c/a.json", tkbPack("2099.2")),
        envelope("/c/b.json", tkbPack("2099.1")),
      ]);
    await registry.reloadPacks();
    expect(registry.getPack("tkb")?.version).toBe("2099.1");
  });

  it("keeps what it held when the cache cannot be read", async () => {
    reply = () =>
      Promise.resolve([envelope("/c/tkb.json", tkbPack("2099.3")), envelope("/c/x.json", "{")]);
    await registry.reloadPacks();
    expect(registry.packRejections()).toEqual(["/c/x.json: не JSON"]);
    reply = () => Promise.reject("публичный ключ BankPack не 32 байта");
    expect(await registry.reloadPacks()).toEqual({ loaded: 0, errors: 1 });
    expect(console.warn).toHaveBeenCalledWith(
      "[bankpack] не удалось прочитать пакеты:",
      "публичный ключ BankPack не 32 байта",
    );
    expect(registry.getPack("tkb")?.version).toBe("2099.3");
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
      ...tkbPack("2099.2"),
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
