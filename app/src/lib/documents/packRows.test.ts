// Every row of every carried bank pack, printed for a full card and read as the bank reads it:
// from the row's own words (its label, its section's title, the pack's note on what the bank's
// blank prints beside the box), not from what the pack declares. A row that names one part of
// the passport prints that part; an amount under "тыс. руб." prints in thousands; a term the
// bank's blank asks in years prints in years; every other row prints the card's value whole.
import { describe, expect, it } from "vitest";

import { carriedPacks, getPack } from "@/lib/catalogue/bankPacks";
import { sectionRows, type BankPack, type PackRow } from "@/lib/catalogue/packFormat";
import { bankCatalogue, findBank } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { fieldById, fieldCatalogue, personFields } from "@/lib/catalogue/fieldCatalogue";
import type { ClientCard } from "@/lib/clients/clientCard";
import { docText } from "@/test/docText";
import { fullCard, fullCoBorrower, fullValues } from "@/test/fullCard";
import { buildAnketa, buildAnketaSections, buildCardSummary, type DocRow } from "./generator";

// The full card's amounts in thousands of roubles, its passport's parts and its term in years,
// worked out by hand.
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
const termInYears = "20 лет 6 мес.";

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
    years: names(`${row.label} ${title} ${row.note ?? ""}`, "лет"),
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

/** What the bank expects to read in the row. */
function expected(card: ClientCard, row: PackRow, title: string): string {
  const [field, value] = source(card, row);
  if (value === "") return "";
  const ask = asked(row, title);
  if (field === "passport_series" && ask.part) return passportParts[ask.part];
  if (ask.thousands && fieldById(field)?.kind === "money") return inThousands[field];
  if (field === "credit_term" && ask.years) return termInYears;
  return value;
}

const cards: [string, ClientCard][] = [
  ["a full card", fullCard()],
  // As recognition fills a card: the month's income in `income`, no salary of its own.
  [
    "a full card whose salary is only the average income",
    fullCard({
      values: { ...fullValues, income_main: "" },
    }),
  ],
];

const cases = carried.flatMap(({ pack, bank }) =>
  cards.flatMap(([cardName, card]) =>
    pack.sections.flatMap((section, s) =>
      sectionRows(section).map(
        (row, r) =>
          [
            `${bank.id} · ${section.title} · ${row.label} (${cardName})`,
            { bank, card, title: section.title, row, at: [s, r] as const },
          ] as const,
      ),
    ),
  ),
);

describe("every row of every carried pack, printed for a full card", () => {
  it("covers the packs carried, each the bank's pack, and every amount of the catalogue", () => {
    expect(carried.length).toBeGreaterThan(0);
    for (const { pack, bank } of carried) expect(getPack(bank.id)).toBe(pack);
    expect(cases.length).toBeGreaterThan(0);
    for (const field of fieldCatalogue) {
      expect(fullValues[field.id], field.id).toBeTruthy();
      if (field.kind === "money") expect(inThousands[field.id], field.id).toBeDefined();
    }
  });

  it.each(cases)("%s", (_name, { bank, card, title, row, at: [s, r] }) => {
    // The applicant's section comes first; the pack's sections follow in their order.
    const printed = buildAnketaSections(card, bank)[1 + s];
    expect(printed.title).toBe(title);
    expect(printed.rows[r].label).toBe(row.label);
    expect(printed.rows[r].value).toBe(expected(card, row, title));
  });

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
            const value = rows[r].value;
            if (field === "" || value === "") return;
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
