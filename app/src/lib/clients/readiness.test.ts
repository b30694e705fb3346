import { describe, expect, it } from "vitest";

import { bankCatalogue, coreFieldDefaults } from "@/lib/catalogue/domain";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { allSelectedOk, bankReadiness, banksReadyCount, cardCounters } from "./readiness";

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
      const r = bankReadiness(sparse, bank);
      expect(r.state, bank.id).toBe(packed.includes(bank.id) ? "missing" : "off");
      if (r.state === "off") expect(r.missing).toEqual([]);
    }
    const tkb = bankReadiness(sparse, { id: "tkb" });
    expect(tkb.missing).toHaveLength(23);
    expect(tkb.missing[0]).toBe("Серия и номер");
    expect(tkb.missing).not.toContain(fieldById("inn")!.label);
    expect(bankReadiness(sparse, { id: "bspb" }).missing.at(-1)).toBe(
      "Предпочтительная дата платежа",
    );
    expect(cardCounters({ values: sparse })).toEqual({ filled: 2, total: 29, yellow: 27, blue: 0 });
    expect(banksReadyCount({ values: sparse })).toBe(0);
  });

  it("is ready for every bank with a pack on a full card, and check while a sample value stays", () => {
    for (const id of packed)
      expect(bankReadiness(full, { id }), id).toEqual({ state: "ready", missing: [] });
    expect(banksReadyCount({ values: full })).toBe(7);

    const withSample = { ...full, credit_term: "240" };
    for (const id of packed) expect(bankReadiness(withSample, { id }).state, id).toBe("check");
    expect(banksReadyCount({ values: withSample })).toBe(0);
    expect(cardCounters({ values: withSample })).toEqual({
      filled: 29,
      total: 29,
      yellow: 0,
      blue: 1,
    });
    // The psb form does not ask for a down payment, so its sample value there changes nothing.
    expect(bankReadiness({ ...full, down_payment: "3 600 000 ₽" }, { id: "psb" }).state).toBe(
      "ready",
    );
  });

  it.each<[string, ("ready" | "missing" | "check" | "off")[], boolean]>([
    ["an empty list", [], false],
    ["check and off", ["check", "off"], true],
    ["a missing entry", ["ready", "missing"], false],
  ])("allSelectedOk of %s", (_name, states, expected) => {
    expect(allSelectedOk(states.map((state) => ({ state, missing: [] })))).toBe(expected);
  });
});
