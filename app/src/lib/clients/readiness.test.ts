import { describe, expect, it } from "vitest";

import { banksWithPack, getPack, packFieldSet, packInstanceMode } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { sectionRows } from "@/lib/catalogue/packFormat";
import { fullValues } from "@/test/fullCard";
import {
  allSelectedOk,
  bankReadiness,
  banksReadyCount,
  cardCounters,
  type ReadinessCard,
} from "./readiness";

describe("readiness", () => {
  // The banks with a pack, and a card that fills every field as brokers type it.
  const packed = banksWithPack().map((bank) => bank.id);
  const asks = (id: string, field: string) => packFieldSet(id)!.includes(field);
  const printsInFull = (id: string) => packInstanceMode(id) === "full";
  const full: Record<string, string> = { ...fullValues };
  /**
   * True when the bank's form asks for the field or prints its value for the full card: a row
   * of the field, of the parts it joins, or of its fallback while the row's own field is empty.
   */
  const reads = (id: string, field: string) =>
    asks(id, field) ||
    getPack(id)!
      .sections.flatMap(sectionRows)
      .some(
        (row) =>
          row.field === field ||
          (row.join ?? []).includes(field) ||
          (row.fallback === field && !full[row.field ?? ""]),
      );
  /** The state of every bank with a pack, as `state` gives it for the bank's id. */
  const everyBank = (state: (id: string) => string) =>
    Object.fromEntries(packed.map((id) => [id, state(id)]));
  const statesOf = (card: Partial<ReadinessCard>) =>
    everyBank((id) => bankReadiness(card, { id }).state);

  it("is off for banks without a pack and missing for the others on a sparse card", () => {
    const sparse = { inn: "770123456789", passport_series: "   " };
    for (const bank of bankCatalogue) {
      const r = bankReadiness({ values: sparse }, bank);
      expect(r.state, bank.id).toBe(packed.includes(bank.id) ? "missing" : "off");
      if (r.state === "off") expect(r.missing).toEqual([]);
    }
    const tkb = bankReadiness({ values: sparse }, { id: "tkb" });
    expect(tkb.missing).toHaveLength(23);
    expect(tkb.missing[0]).toBe("Серия и номер");
    expect(tkb.missing).not.toContain(fieldById("inn")!.label);
    expect(bankReadiness({ values: sparse }, { id: "bspb" }).missing.at(-1)).toBe(
      "Предпочтительная дата платежа",
    );
    expect(cardCounters({ values: sparse })).toEqual({ filled: 2, total: 29, yellow: 27, blue: 0 });
    expect(banksReadyCount({ values: sparse })).toBe(0);
  });

  it("is ready for every bank with a pack on a full card, and check while a sample value stays", () => {
    for (const id of packed)
      expect(bankReadiness({ values: full }, { id }), id).toEqual({
        state: "ready",
        missing: [],
        toCheck: [],
      });
    expect(banksReadyCount({ values: full })).toBe(packed.length);

    // A sample value holds back the banks whose forms ask for or print its field, and no other,
    // and they name it; typed or confirmed by the broker, it is the broker's and holds nothing.
    for (const field of ["credit_term", "down_payment"]) {
      const sample = coreFieldDefaults.find((f) => f.id === field)!.defaultValue!;
      const withSample = { values: { ...full, [field]: sample } };
      expect(statesOf(withSample), field).toEqual(
        everyBank((id) => (reads(id, field) ? "check" : "ready")),
      );
      for (const id of packed.filter((id) => reads(id, field)))
        expect(bankReadiness(withSample, { id }).toCheck, id).toEqual([
          { label: fieldById(field)!.label },
        ]);
      expect(cardCounters(withSample)).toEqual({ filled: 29, total: 29, yellow: 0, blue: 1 });

      const typed = { ...withSample, confirmedSamples: { [field]: sample } };
      expect(statesOf(typed), field).toEqual(everyBank(() => "ready"));
      expect(cardCounters(typed).blue).toBe(0);
      // A record of another value does not make this one the broker's.
      const stale = { ...withSample, confirmedSamples: { [field]: `${sample}0` } };
      expect(statesOf(stale), field).toEqual(statesOf(withSample));
    }
    // Both kinds of bank are there to be told apart: every pack asks for the term, not every one
    // for the down payment.
    expect(packed.filter((id) => asks(id, "credit_term"))).toEqual(packed);
    expect(packed.filter((id) => reads(id, "down_payment")).length).toBeLessThan(packed.length);
  });

  it("holds a bank at check for a row that prints a value as the card holds it, and names it", () => {
    // Every form asks the term in a unit, in years or in months; a form without rows of its own
    // prints it under the catalogue's label, which names months.
    const unread = { values: { ...full, credit_term: "двадцать лет" } };
    expect(statesOf(unread)).toEqual(everyBank(() => "check"));
    for (const id of packed) {
      const sections = getPack(id)!.sections;
      const labels =
        sections.length > 0
          ? sections
              .flatMap(sectionRows)
              .filter((row) => row.field === "credit_term")
              .map((row) => row.label)
          : [fieldById("credit_term")!.label];
      expect(labels.length, id).toBeGreaterThan(0);
      expect(bankReadiness(unread, { id }).toCheck, id).toEqual(
        labels.map((label) => ({
          label,
          asOnCard: "двадцать лет",
          field: fieldById("credit_term")!.label,
        })),
      );
    }
    // Nothing of the kind on the card's own counters: the card holds what the broker typed.
    expect(cardCounters(unread).blue).toBe(0);
  });

  // A value taken from a document and not confirmed is "проверить" wherever the card shows its
  // state: the counters, readiness for every bank that prints it, and so "банки готово".
  const mark = (value: string) => ({ docId: "d1", value });
  const coBorrower = (values: Record<string, string>, marks?: Record<string, string>) => ({
    id: "p1",
    role: "co_borrower" as const,
    name: "",
    values,
    fromDocuments: marks && Object.fromEntries(Object.entries(marks).map(([k, v]) => [k, mark(v)])),
  });
  // The banks whose forms print a co-borrower's every field hold back for any of them; the others
  // print the name alone.
  const coBorrowerValue = (id: string) => (printsInFull(id) ? "check" : "ready");

  it("has among the banks with a pack every kind the cases below tell apart", () => {
    expect(packed.some(printsInFull) && !packed.every(printsInFull)).toBe(true);
    expect(packed.some((id) => asks(id, "income"))).toBe(true);
  });

  it.each<[string, Partial<ReadinessCard>, (id: string) => string, number]>([
    [
      "the borrower's value as the document gave it",
      { values: full, fromDocuments: { income: mark(full.income) } },
      (id) => (reads(id, "income") ? "check" : "ready"),
      1,
    ],
    [
      "the borrower's value changed since",
      { values: full, fromDocuments: { income: mark("96 000 ₽/мес") } },
      () => "ready",
      0,
    ],
    [
      "a co-borrower's value as the document gave it",
      {
        values: full,
        instances: [coBorrower({ position: "инженер" }, { position: "инженер" })],
      },
      coBorrowerValue,
      1,
    ],
    [
      "a co-borrower's value confirmed or typed",
      { values: full, instances: [coBorrower({ position: "инженер", employer: "ООО Ладога" })] },
      () => "ready",
      0,
    ],
    [
      "a co-borrower's sample value",
      { values: full, instances: [coBorrower({ position: "инженер ПТО" })] },
      coBorrowerValue,
      1,
    ],
    [
      "a marked value beside a missing one",
      { values: { ...full, income: "" }, fromDocuments: { inn: mark(full.inn) } },
      (id) => (asks(id, "income") ? "missing" : asks(id, "inn") ? "check" : "ready"),
      1,
    ],
  ])("with %s", (_name, readinessCard, state, blue) => {
    const states = everyBank(state);
    expect(statesOf(readinessCard)).toEqual(states);
    expect(cardCounters(readinessCard).blue).toBe(blue);
    expect(banksReadyCount(readinessCard)).toBe(
      Object.values(states).filter((s) => s === "ready").length,
    );
  });

  it("counts a marked value outside the core fields, and never an empty one", () => {
    const counters = cardCounters({
      values: { ...full, passport_issued_by: "ГУ МВД", citizenship: "" },
      fromDocuments: { passport_issued_by: mark("ГУ МВД"), citizenship: mark("") },
    });
    expect(counters).toEqual({ filled: 29, total: 29, yellow: 0, blue: 1 });
  });

  it.each<[string, ("ready" | "missing" | "check" | "off")[], boolean]>([
    ["an empty list", [], false],
    ["check and off", ["check", "off"], true],
    ["a missing entry", ["ready", "missing"], false],
  ])("allSelectedOk of %s", (_name, states, expected) => {
    expect(allSelectedOk(states.map((state) => ({ state, missing: [], toCheck: [] })))).toBe(
      expected,
    );
  });
});
