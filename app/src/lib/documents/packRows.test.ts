// Every row of every carried bank pack, printed for full cards typed in the forms brokers type,
// and read as the bank reads it: from the row's own words (its label, its section's title, the
// pack's note on what the bank's blank prints beside the box), not from what the pack declares. A
// form without rows of its own prints the core fields under their catalogue labels, read the same
// way. A row that names one part of the passport prints that part; an amount under "тыс. руб."
// prints in thousands; a term the bank's blank asks in years prints in years and months, one it
// asks in months prints in months, with the word "мес." where the row's words do not name the
// unit; a whole registration or
// residence address in one box prints the card's parts joined; every other row prints the card's
// value whole. A value the card holds never leaves its row empty: one that does not read as the
// row asks prints as the card holds it, marked for checking. The marked copy and readiness for
// the bank say of every row what the printed form does.
import { describe, expect, it } from "vitest";

import { carriedPacks, getPack } from "@/lib/catalogue/bankPacks";
import { sectionRows, type BankPack, type PackRow } from "@/lib/catalogue/packFormat";
import { bankCatalogue, findBank } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import {
  coreFields,
  fieldById,
  fieldCatalogue,
  fieldSections,
  personFields,
} from "@/lib/catalogue/fieldCatalogue";
import type { ClientCard } from "@/lib/clients/clientCard";
import { bankReadiness } from "@/lib/clients/readiness";
import { docText } from "@/test/docText";
import { fullCard, fullCoBorrower, fullValues } from "@/test/fullCard";
import { buildAnketa, buildAnketaSections, buildCardSummary, type DocRow } from "./generator";

// The full card's amounts in thousands of roubles, its passport's parts, its term in years and in
// months and its addresses in one line, worked out by hand. The cards below write the same
// amounts, passport and term in other forms.
const inThousands: Readonly<Record<string, string>> = {
  income: "185",
  second_job_income: "40,25",
  income_main: "172,5",
  income_second: "38,4",
  income_pension: "21",
  income_rent: "35",
  income_benefits: "6,1",
  income_other: "8,75",
  expenses_loans: "27,3",
  expenses_alimony: "12",
  expenses_other: "4,5",
  object_price: "9 850",
  down_payment: "2 955",
  loan_amount: "6 895",
  maternal_capital: "630,381",
  subsidy_amount: "150",
  collateral_price: "9 900",
};
const passportParts = { series: "45 18", number: "123456" } as const;
const registration = "191025, г. Санкт-Петербург, Санкт-Петербург, ул. Марата, д. 25, кв. 14";
const residence = "Ленинградская область, Всеволожск, Колтушское ш., д. 48, кв. 102";

/** What a card's values mean, as a reader of the bank's form expects them in its rows. */
interface Meaning {
  /** The passport's parts; absent when the card's text names no passport's ten digits. */
  passport?: typeof passportParts;
  /** The term in years and months; absent when the card's text reads as no term. */
  years?: string;
  /** The term in months, the number; absent when the card's text reads as no term. */
  months?: string;
  /** The amounts in thousands; a field absent reads as no amount. */
  thousands: Readonly<Record<string, string>>;
  registration: string;
  residence: string;
  /** The fields whose value waits for the broker's check: a sample, or a document's unchecked. */
  unchecked: readonly string[];
}

const readable: Meaning = {
  passport: passportParts,
  years: "25 лет",
  months: "300",
  thousands: inThousands,
  registration,
  residence,
  unchecked: [],
};

const mark = (value: string) => ({ docId: "d1", value });

const cards: [string, ClientCard, Meaning][] = [
  ["as recognition writes it", fullCard(), readable],
  // As recognition fills a card: the month's income in `income`, no salary of its own.
  [
    "whose salary is only the average income",
    fullCard({ values: { ...fullValues, income_main: "" } }),
    readable,
  ],
  [
    "typed with «№» and words of units",
    fullCard({
      values: {
        ...fullValues,
        passport_series: "45 18 № 123456",
        credit_term: "20 лет 6 мес.",
        income: "185 000 рублей",
        income_main: "172 500 руб.",
        second_job_income: "40 250 ₽/мес",
        income_pension: "21 000 рублей в месяц",
        expenses_loans: "27 300 руб./мес.",
        loan_amount: "6 895 000 руб.",
        reg_index: "",
      },
    }),
    {
      ...readable,
      years: "20 лет 6 мес.",
      months: "246",
      registration: registration.replace("191025, ", ""),
    },
  ],
  [
    "typed in other forms",
    fullCard({
      values: {
        ...fullValues,
        passport_series: "4518 №123456",
        credit_term: "246 месяцев",
        income: "185 тыс. руб.",
        income_main: "",
        fact_region: "",
        fact_house: "  ",
      },
    }),
    { ...readable, years: "20 лет 6 мес.", months: "246", residence: "Всеволожск, Колтушское ш." },
  ],
  [
    "with the term typed in whole years",
    fullCard({ values: { ...fullValues, credit_term: "20 лет" } }),
    { ...readable, years: "20 лет", months: "240" },
  ],
  [
    "with values that read as no passport, term or monthly amount",
    fullCard({
      values: {
        ...fullValues,
        passport_series: "4518 12345",
        credit_term: "двадцать лет",
        income_main: "172 500 ₽ в год",
        second_job_income: "около 40 000",
      },
    }),
    {
      ...readable,
      passport: undefined,
      years: undefined,
      months: undefined,
      thousands: { ...inThousands, income_main: undefined!, second_job_income: undefined! },
    },
  ],
  [
    "with the sample term and a recognised income nobody checked",
    fullCard({
      values: { ...fullValues, credit_term: "240", income_main: "" },
      fromDocuments: { income: mark(fullValues.income) },
    }),
    { ...readable, years: "20 лет", months: "240", unchecked: ["credit_term", "income"] },
  ],
  [
    "with the sample term the broker typed, and a recognised income nobody checked",
    fullCard({
      values: { ...fullValues, credit_term: "240", income_main: "" },
      fromDocuments: { income: mark(fullValues.income) },
      confirmedSamples: { credit_term: "240" },
    }),
    { ...readable, years: "20 лет", months: "240", unchecked: ["income"] },
  ],
];

const carried = carriedPacks.map(({ folder, pack }) => {
  const bank = findBank(folder);
  if (!bank) throw new Error(`no bank for the pack in ${folder}`);
  return { pack: pack as BankPack, bank };
});

/** A word of the label or title, as a whole Russian word (JavaScript's \b knows only Latin). */
const names = (text: string, word: string) =>
  new RegExp(`(^|[^а-яё])${word}([^а-яё]|$)`, "i").test(text);

/** What a row asks, read from its words. */
function asked(row: PackRow, title: string) {
  const series = names(row.label, "серия");
  const number = names(row.label, "номер");
  return {
    part: series && !number ? "series" : number && !series ? "number" : undefined,
    thousands: /тыс\.\s*руб/i.test(`${row.label} ${title}`),
    // A note that tells the blank's unit from the card's ("в бланке «ЛЕТ», у нас — мес.") names the
    // blank's first.
    years: names(`${row.label} ${title} ${row.note ?? ""}`, "лет"),
    months: names(`${row.label} ${title} ${row.note ?? ""}`, "мес"),
    // A box of its own for a whole address, which the card keeps in parts.
    address:
      row.field === null ? /^адрес (регистрации|фактического)/i.exec(row.label)?.[1] : undefined,
  } as const;
}

/** The field a row's value comes from for the card, and that value as the card keeps it. */
function source(card: ClientCard, row: PackRow): [string, string] {
  const field = row.field ?? "";
  const pseudo: Record<string, string> = {
    "client.name": card.name,
    "client.phone": card.phone,
    "client.object": card.object,
  };
  const value = pseudo[field] ?? card.values[field] ?? "";
  if (value === "" && row.fallback) return [row.fallback, card.values[row.fallback] ?? ""];
  return [field, value];
}

/** What the bank expects to read in the row, and whether the broker must check it first. */
function expected(card: ClientCard, meaning: Meaning, row: PackRow, title: string) {
  const ask = asked(row, title);
  if (ask === undefined) throw new Error("unreachable");
  if (ask.address === "регистрации") {
    const parts = ["reg_index", "reg_region", "reg_city", "reg_street", "reg_house"];
    return { value: meaning.registration, asOnCard: false, unchecked: parts };
  }
  if (ask.address === "фактического") {
    const parts = ["fact_region", "fact_city", "fact_street", "fact_house"];
    return { value: meaning.residence, asOnCard: false, unchecked: parts };
  }
  const [field, value] = source(card, row);
  const read = (wanted: string | undefined) =>
    wanted === undefined
      ? { value, asOnCard: true, unchecked: [field] }
      : { value: wanted, asOnCard: false, unchecked: [field] };
  if (value === "") return { value: "", asOnCard: false, unchecked: [] };
  if (field === "passport_series" && ask.part) return read(meaning.passport?.[ask.part]);
  if (ask.thousands && fieldById(field)?.kind === "money") return read(meaning.thousands[field]);
  if (field === "credit_term" && ask.years) return read(meaning.years);
  // A bare number under words that do not name its unit carries the unit's word.
  if (field === "credit_term" && ask.months)
    return read(
      meaning.months === undefined || names(`${row.label} ${title}`, "мес")
        ? meaning.months
        : `${meaning.months} мес.`,
    );
  return { value, asOnCard: false, unchecked: [field] };
}

/**
 * What a bank's anketa gives for a card, built once for every row of it: the sections, the marked
 * copy's line of each row in order ("value note {marks}"), and readiness for the bank.
 */
const built = new WeakMap<ClientCard, Map<string, ReturnType<typeof build>>>();
function build(card: ClientCard, bank: BankInfo) {
  return {
    sections: buildAnketaSections(card, bank),
    marked: docText(buildAnketa(card, bank, true, "Анкета").bodyHtml)
      .split("\n")
      .filter((line) => /^\d+\. /.test(line))
      .map((line) => line.slice(line.indexOf(" | ") + 3)),
    readiness: bankReadiness(card, bank),
  };
}
function anketaOf(card: ClientCard, bank: BankInfo): ReturnType<typeof build> {
  const byBank = built.get(card) ?? new Map<string, ReturnType<typeof build>>();
  built.set(card, byBank);
  if (!byBank.has(bank.id)) byBank.set(bank.id, build(card, bank));
  return byBank.get(bank.id)!;
}

/**
 * The sections a bank's form prints after the applicant's, with the rows to read in each: the
 * pack's, else the core fields under their catalogue labels (nothing but the label and the field:
 * the words say what the row asks).
 */
function formSections(pack: BankPack): { title: string; rows: PackRow[] }[] {
  if (pack.sections.length > 0)
    return pack.sections.map((section) => ({ title: section.title, rows: sectionRows(section) }));
  return fieldSections.map((name) => ({
    title: name,
    rows: coreFields
      .filter((field) => field.section === name)
      .map((field) => ({ label: field.label, field: field.id })),
  }));
}

const cases = carried.flatMap(({ pack, bank }) =>
  cards.flatMap(([cardName, card, meaning]) => {
    // The applicant's rows come first; the form's rows follow in their order.
    let line = 3;
    return formSections(pack).flatMap((section, s) =>
      section.rows.map(
        (row, r) =>
          [
            `${bank.id} · ${section.title} · ${row.label} (a full card ${cardName})`,
            { bank, card, meaning, title: section.title, row, at: [s, r] as const, line: line++ },
          ] as const,
      ),
    );
  }),
);

describe("every row of every carried pack, printed for full cards typed as brokers type them", () => {
  it("covers the packs carried, each the bank's pack, and every amount of the catalogue", () => {
    expect(carried.length).toBeGreaterThan(0);
    for (const { pack, bank } of carried) expect(getPack(bank.id)).toBe(pack);
    expect(cases.length).toBeGreaterThan(0);
    for (const field of fieldCatalogue) {
      expect(fullValues[field.id], field.id).toBeTruthy();
      if (field.kind === "money") expect(inThousands[field.id], field.id).toBeDefined();
    }
    // Every kind of row the cards tell apart is there.
    const rows = carried.flatMap(({ pack }) =>
      formSections(pack).flatMap((section) => section.rows.map((row) => asked(row, section.title))),
    );
    expect(rows.some((ask) => ask.part === "series")).toBe(true);
    expect(rows.some((ask) => ask.part === "number")).toBe(true);
    expect(rows.some((ask) => ask.thousands)).toBe(true);
    expect(rows.some((ask) => ask.years)).toBe(true);
    expect(rows.some((ask) => ask.months && !ask.years)).toBe(true);
    expect(rows.some((ask) => ask.address === "регистрации")).toBe(true);
    expect(rows.some((ask) => ask.address === "фактического")).toBe(true);
  });

  it.each(cases)("%s", (_name, { bank, card, meaning, title, row, at: [s, r], line }) => {
    const anketa = anketaOf(card, bank);
    const printed: DocRow = anketa.sections[1 + s].rows[r];
    expect(printed.label).toBe(row.label);
    const want = expected(card, meaning, row, title);
    expect(printed.value).toBe(want.value);
    const toCheck = want.asOnCard || want.unchecked.some((id) => meaning.unchecked.includes(id));
    expect(Boolean(printed.asOnCard), "printed as the card holds it").toBe(want.asOnCard);
    expect(Boolean(printed.toCheck), "to check").toBe(toCheck);

    // The marked copy says the same of the row (its note is a line of its own under the value).
    const marked = anketa.marked[line];
    if (printed.value === "") expect(marked).toBe("нет данных — уточнить у клиента {f-empty}");
    else if (want.asOnCard)
      expect(marked).toBe(
        `${printed.value}как в карточке, не в виде графы — проверить {f-default}`,
      );
    else if (toCheck) expect(marked).toBe(`${printed.value}подставлено — проверить {f-default}`);
    else expect(marked).toBe(printed.value.replace(/\s+/g, " ").trim());

    // So does readiness for the bank: a row to check is named there.
    const { readiness } = anketa;
    if (want.asOnCard) {
      expect(readiness.state).toBe("check");
      const [field] = source(card, row);
      expect(readiness.toCheck).toContainEqual({
        label: row.label,
        asOnCard: printed.value,
        field: fieldById(field)!.label,
      });
    }
    if (toCheck) expect(readiness.state).toBe("check");
  });

  it.each(
    carried.flatMap(({ bank }) =>
      cards.map(
        ([cardName, card, meaning]) =>
          [`${bank.id}, a full card ${cardName}`, bank, card, meaning] as const,
      ),
    ),
  )(
    "%s: ready exactly when no printed row and no asked value waits for a check",
    (_name, bank, card, meaning) => {
      const rows = buildAnketaSections(card, bank).flatMap((section) => section.rows);
      const asksUnchecked = getPack(bank.id)!.field_set.some((id) =>
        meaning.unchecked.includes(id),
      );
      const readiness = bankReadiness(card, bank);
      expect(readiness.missing).toEqual([]);
      expect(readiness.state).toBe(
        rows.some((row) => row.toCheck) || asksUnchecked ? "check" : "ready",
      );
    },
  );

  it.each(carried.map(({ bank }) => [bank.id, bank] as [string, BankInfo]))(
    "%s: no two rows that ask different parts of one value print the same text",
    (_id, bank) => {
      for (const [, card] of cards) {
        const pack = getPack(bank.id)!;
        const printed = new Map<string, Map<string, string>>();
        pack.sections.forEach((section, s) => {
          const rows = buildAnketaSections(card, bank)[1 + s].rows;
          sectionRows(section).forEach((row, r) => {
            const [field] = source(card, row);
            const { value, asOnCard } = rows[r];
            if (field === "" || value === "" || asOnCard) return;
            const ask = asked(row, section.title).part ?? "whole";
            const byValue = printed.get(field) ?? new Map<string, string>();
            const other = byValue.get(value);
            expect(other === undefined || other === ask, `${row.label}: «${value}»`).toBe(true);
            byValue.set(value, ask);
            printed.set(field, byValue);
          });
        });
      }
    },
  );

  it.each(carried.map(({ bank }) => [bank.id, bank] as [string, BankInfo]))(
    "%s: the HTML form prints the rows the PDF is sent",
    (_id, bank) => {
      const card = fullCard();
      const sections = buildAnketaSections(card, bank);
      const lines = docText(buildAnketa(card, bank, false, "Анкета").bodyHtml)
        .split("\n")
        .filter((line) => /^\d+\. /.test(line));
      const squash = (text: string) => text.replace(/\s+/g, " ").trim();
      expect(lines).toEqual(
        sections
          .flatMap((section) => section.rows)
          .map((row, i) => `${i + 1}. ${squash(row.label)} | ${squash(row.value)}`),
      );
    },
  );
});

describe("the term row of every carried form, for the ways brokers write a term", () => {
  // [bank, as typed, what the form prints, the marked copy's note, readiness for the bank]. VTB's
  // and TKB's blanks ask years: months over whole years are written out. The others ask months:
  // the number, with "мес." where the label says only "Срок кредита"; Сбербанк's form has no rows
  // of its own and prints the core field under "Срок кредита, мес.". A text that reads as no term
  // prints as typed, marked, and readiness names it. The sample "240" is the broker's here, so
  // that only the unit decides.
  const asOnCard = "как в карточке, не в виде графы — проверить";
  const table: [string, string, string, string, string][] = [
    ["sber", "240", "240", "", "готов"],
    ["sber", "246", "246", "", "готов"],
    ["sber", "20 лет", "240", "", "готов"],
    ["sber", "20 лет 6 мес.", "246", "", "готов"],
    [
      "sber",
      "двадцать лет",
      "двадцать лет",
      asOnCard,
      "проверить: Срок кредита, мес. «двадцать лет»",
    ],
    ["vtb", "240", "20 лет", "", "готов"],
    ["vtb", "246", "20 лет 6 мес.", "", "готов"],
    ["vtb", "20 лет", "20 лет", "", "готов"],
    ["vtb", "20 лет 6 мес.", "20 лет 6 мес.", "", "готов"],
    ["vtb", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
    ["tkb", "240", "20 лет", "", "готов"],
    ["tkb", "246", "20 лет 6 мес.", "", "готов"],
    ["tkb", "20 лет", "20 лет", "", "готов"],
    ["tkb", "20 лет 6 мес.", "20 лет 6 мес.", "", "готов"],
    ["tkb", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
    ["bspb", "240", "240 мес.", "", "готов"],
    ["bspb", "246", "246 мес.", "", "готов"],
    ["bspb", "20 лет", "240 мес.", "", "готов"],
    ["bspb", "20 лет 6 мес.", "246 мес.", "", "готов"],
    ["bspb", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
    ["vbrr", "240", "240 мес.", "", "готов"],
    ["vbrr", "246", "246 мес.", "", "готов"],
    ["vbrr", "20 лет", "240 мес.", "", "готов"],
    ["vbrr", "20 лет 6 мес.", "246 мес.", "", "готов"],
    ["vbrr", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
    ["sovcom", "240", "240 мес.", "", "готов"],
    ["sovcom", "246", "246 мес.", "", "готов"],
    ["sovcom", "20 лет", "240 мес.", "", "готов"],
    ["sovcom", "20 лет 6 мес.", "246 мес.", "", "готов"],
    ["sovcom", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
    ["psb", "240", "240 мес.", "", "готов"],
    ["psb", "246", "246 мес.", "", "готов"],
    ["psb", "20 лет", "240 мес.", "", "готов"],
    ["psb", "20 лет 6 мес.", "246 мес.", "", "готов"],
    ["psb", "двадцать лет", "двадцать лет", asOnCard, "проверить: Срок кредита «двадцать лет»"],
  ];

  it("covers every carried form", () => {
    expect(new Set(table.map(([bank]) => bank))).toEqual(
      new Set(carried.map(({ bank }) => bank.id)),
    );
  });

  it.each(table)("%s, a term typed «%s», prints «%s»", (bankId, typed, printed, note, ready) => {
    const bank = findBank(bankId)!;
    const card = fullCard({
      values: { ...fullValues, credit_term: typed },
      confirmedSamples: { credit_term: "240" },
    });
    const rows = buildAnketaSections(card, bank).flatMap((section) => section.rows);
    const at = rows.findIndex((row) => row.label.startsWith("Срок кредита"));
    expect(
      rows.filter((row) => row.label.startsWith("Срок кредита")),
      "one term row",
    ).toHaveLength(1);
    expect(rows[at].value).toBe(printed);

    const marked = docText(buildAnketa(card, bank, true, "Анкета").bodyHtml)
      .split("\n")
      .filter((line) => /^\d+\. /.test(line));
    expect(marked[at]).toBe(
      `${at + 1}. ${rows[at].label} | ${printed}${note === "" ? "" : `${note} {f-default}`}`,
    );

    const readiness = bankReadiness(card, bank);
    expect(
      readiness.state === "ready"
        ? "готов"
        : `проверить: ${readiness.toCheck
            .map((check) => (check.asOnCard ? `${check.label} «${check.asOnCard}»` : check.label))
            .join(", ")}`,
    ).toBe(ready);
  });
});

describe("the printed documents that use the catalogue's own labels, for a full card", () => {
  const byLabel = new Map(fieldCatalogue.map((field) => [field.label, field.id]));
  const wholeValues = (rows: readonly DocRow[], values: Record<string, string>) =>
    rows
      .map((row) => [row.label, row.value])
      .filter(([label]) => byLabel.has(label))
      .map(([label, value]) => [label, value, values[byLabel.get(label)!] ?? ""]);

  it("a bank without a pack's rows, and a co-borrower printed in full, print whole values", () => {
    const card = fullCard();
    const withoutRows = carried.find(({ pack }) => pack.sections.length === 0);
    const banks = withoutRows ? [withoutRows.bank] : [];
    banks.push(bankCatalogue.find((b) => !getPack(b.id))!);
    for (const bank of banks) {
      const rows = buildAnketaSections(card, bank)
        .slice(1)
        .flatMap((s) => s.rows);
      expect(rows.length, bank.id).toBeGreaterThan(0);
      for (const [label, value, whole] of wholeValues(rows, card.values))
        expect(value, `${bank.id}: ${label}`).toBe(whole);
    }
    const full = carried.find(({ pack }) => pack.instance === "full")!;
    const coBorrower = buildAnketaSections(card, full.bank).at(-1)!;
    expect(coBorrower.rows.map((row) => row.label)).toEqual(personFields.map((f) => f.label));
    for (const [label, value, whole] of wholeValues(coBorrower.rows, fullCoBorrower.values))
      expect(value, label).toBe(whole);
  });

  it("the card summary prints every field whole under its catalogue label", () => {
    const card = fullCard();
    const rows = docText(buildCardSummary(card, card.instances).bodyHtml)
      .split("\n")
      .map((line) => /^\d+\. (.*?) \| (.*)$/.exec(line))
      .filter((match) => match !== null);
    expect(rows.length).toBeGreaterThan(fieldCatalogue.length - 1);
    for (const [, label, value] of rows) {
      const id = byLabel.get(label);
      expect(id, label).toBeDefined();
      const whole = [card.values[id!], fullCoBorrower.values[id!]].map((v) =>
        (v ?? "").replace(/\s+/g, " ").trim(),
      );
      expect(whole, label).toContain(value);
    }
  });
});
