// What a bank's form prints when the pack cache holds a pack of the bank from before or after
// the pack the program carries: the newer of the two, so an update that mended a form is never
// undone by the old pack still lying in the cache.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { carriedPacks } from "@/lib/catalogue/bankPacks";
import { sectionRows, type BankPack } from "@/lib/catalogue/packFormat";
import { findBank } from "@/lib/catalogue/bankCatalogue";
import { fullCard } from "@/test/fullCard";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";

const carried = carriedPacks.find(({ folder }) => folder === "tkb")!.pack as BankPack;
const tkb = findBank("tkb")!;
const addressRow = "Адрес регистрации по месту жительства";

/**
 * The carried pack under another version as it was before its address rows were joined: the
 * row of the registration address blank, so the card's address parts print nowhere.
 */
function unjoined(version: string): BankPack {
  return {
    ...carried,
    version,
    sections: carried.sections.map((section) => ({
      ...section,
      fields: sectionRows(section).map(({ join: _join, ...row }) =>
        row.label === addressRow ? { ...row, field: null } : row,
      ),
    })),
  };
}

describe("a bank's form with a pack of the bank in the cache", () => {
  beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => undefined));
  afterEach(() => {
    vi.restoreAllMocks();
    removeFakeBridge();
  });

  it.each<[string, string, "carried" | "cached"]>([
    ["older", "2026.11.29.1", "carried"],
    ["of the same version", carried.version, "carried"],
    ["newer", "2099.1.1.1", "cached"],
  ])("a cached pack %s (%s) prints the %s pack's rows", async (_age, version, used) => {
    vi.resetModules();
    installFakeBridge({
      load_bankpacks: () => [
        {
          path: "/cache/tkb/fields.signed.json",
          payload: JSON.stringify(unjoined(version)),
          sha256: "",
          original: null,
        },
      ],
    });
    const registry = await import("@/lib/catalogue/bankPacks");
    const { buildAnketaSections } = await import("./generator");
    expect(await registry.reloadPacks()).toEqual({ loaded: 1, errors: 0 });

    const card = fullCard();
    const printed = buildAnketaSections(card, tkb)
      .flatMap((section) => section.rows)
      .find((row) => row.label === addressRow)!;
    const { reg_index, reg_region, reg_city, reg_street, reg_house } = card.values;
    const joined = [reg_index, reg_region, reg_city, reg_street, reg_house].join(", ");
    expect(printed.value).toBe(used === "carried" ? joined : "");
    expect(registry.knownVersions().tkb).toBe(used === "carried" ? carried.version : version);
  });
});
