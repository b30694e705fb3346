import { describe, expect, it } from "vitest";

import { bankCatalogue, coreFieldDefaults } from "@/lib/catalogue/domain";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import {
  allSelectedOk,
  bankReadiness,
  banksReadyCount,
  cardCounters,
  type ReadinessCard,
} from "./readiness";

describe("readiness", () => {
  const full: Record<string, string> = Object.fromEntries(
    [...coreFieldDefaults.map((f) => f.id), "payment_date", "loan_amount"].map((id) => [
      id,
      `значение ${id}`,
    ]),
  );
  const packed = ["bspb", "vbrr", "sovcom", "tkb", "psb", "sber", "vtb"];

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
      expect(bankReadiness({ values: full }, { id }), id).toEqual({ state: "ready", missing: [] });
    expect(banksReadyCount({ values: full })).toBe(7);

    const withSample = { ...full, credit_term: "240" };
    for (const id of packed)
      expect(bankReadiness({ values: withSample }, { id }).state, id).toBe("check");
    expect(banksReadyCount({ values: withSample })).toBe(0);
    expect(cardCounters({ values: withSample })).toEqual({
      filled: 29,
      total: 29,
      yellow: 0,
      blue: 1,
    });
    // The psb form does not ask for a down payment, so its sample value there changes nothing.
    expect(
      bankReadiness({ values: { ...full, down_payment: "3 600 000 ₽" } }, { id: "psb" }).state,
    ).toBe("ready");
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
  const everyBank = (state: string) => Object.fromEntries(packed.map((id) => [id, state]));
  // The banks whose forms print a co-borrower's every field; the others print the name alone.
  const printingInFull = { bspb: "check", sovcom: "check", tkb: "check" };

  it.each<[string, Partial<ReadinessCard>, Record<string, string>, number]>([
    [
      "the borrower's value as the document gave it",
      { values: full, fromDocuments: { income: mark(full.income) } },
      everyBank("check"),
      1,
    ],
    [
      "the borrower's value changed since",
      { values: full, fromDocuments: { income: mark("185 000 ₽/мес") } },
      everyBank("ready"),
      0,
    ],
    [
      "a co-borrower's value as the document gave it",
      {
        values: full,
        instances: [coBorrower({ position: "инженер" }, { position: "инженер" })],
      },
      { ...everyBank("ready"), ...printingInFull },
      1,
    ],
    [
      "a co-borrower's value confirmed or typed",
      { values: full, instances: [coBorrower({ position: "инженер", employer: "ООО Ладога" })] },
      everyBank("ready"),
      0,
    ],
    [
      "a co-borrower's sample value",
      { values: full, instances: [coBorrower({ position: "инженер ПТО" })] },
      { ...everyBank("ready"), ...printingInFull },
      1,
    ],
    [
      "a marked value beside a missing one",
      { values: { ...full, income: "" }, fromDocuments: { inn: mark(full.inn) } },
      everyBank("missing"),
      1,
    ],
  ])("with %s", (_name, readinessCard, states, blue) => {
    expect(
      Object.fromEntries(packed.map((id) => [id, bankReadiness(readinessCard, { id }).state])),
    ).toEqual(states);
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
    expect(allSelectedOk(states.map((state) => ({ state, missing: [] })))).toBe(expected);
  });
});
