import { describe, expect, it } from "vitest";

import { bankCatalogue, bankFolderOf, cardDefaultBank, findBank } from "./bankCatalogue";
import type { BankRecord } from "./bankRecord";

const records = Object.entries(
  import.meta.glob<BankRecord>("./banks/*/bank.ts", { eager: true, import: "default" }),
).map(([path, record]) => ({ id: bankFolderOf(path), record }));

const blank = (text: unknown) => typeof text !== "string" || text.trim() === "";

describe("the bank catalogue", () => {
  it("is the record of every bank folder, by ascending place, each place a bank's own", () => {
    const places = records.map(({ record }) => record.place);
    expect(new Set(places).size, "two banks share a place").toBe(places.length);
    const byPlace = [...records].sort((a, b) => a.record.place - b.record.place);
    expect(bankCatalogue.map((bank) => bank.id)).toEqual(byPlace.map(({ id }) => id));
    for (const { id, record } of records) {
      const { place: _place, ...row } = record;
      expect(findBank(id), id).toEqual({ id, ...row });
    }
    expect(findBank("no-such-bank")).toBeUndefined();
  });

  it("names exactly one bank the card's first choice, and the card takes that one", () => {
    const defaults = records.filter(({ record }) => record.cardDefault).map(({ id }) => id);
    expect(defaults, "the banks whose record says cardDefault").toHaveLength(1);
    expect(cardDefaultBank.id).toBe(defaults[0]);
  });

  it("keeps nothing in a bank's folder but its record and its pack", () => {
    for (const path of Object.keys(import.meta.glob("./banks/**"))) {
      expect(path).toMatch(/^\.\/banks\/[^/]+\/(bank\.ts|pack\.json)$/);
    }
  });

  it("gives every bank an id, a name of its own and every text the pages show of it", () => {
    const names = bankCatalogue.map((bank) => bank.name);
    expect(new Set(names).size, "two banks share a name").toBe(names.length);
    for (const bank of bankCatalogue) {
      expect(bank.id).toMatch(/^[a-z][a-z0-9]*$/);
      for (const text of [bank.name, bank.composition, bank.updated, bank.reason])
        expect(blank(text), `${bank.id}: «${text}»`).toBe(false);
      expect([1, 2, 3], bank.id).toContain(bank.wave);
      if (bank.consents !== undefined)
        expect(Number.isInteger(bank.consents) && bank.consents > 0, bank.id).toBe(true);
      if (bank.originalNote !== undefined) expect(blank(bank.originalNote), bank.id).toBe(false);
      if (bank.printed) {
        const { formCode, docTitle, consentTitle, channel } = bank.printed;
        for (const text of [formCode, docTitle, consentTitle])
          expect(blank(text), bank.id).toBe(false);
        expect(typeof channel, bank.id).toBe("string");
      }
      // The library's electronic group is of the large banks that take applications electronically.
      if (bank.electronicGroup) expect(bank.acceptsElectronic, bank.id).toBe(true);
    }
  });
});
