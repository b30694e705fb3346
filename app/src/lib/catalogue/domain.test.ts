import { describe, expect, it } from "vitest";
import { bankCatalogue, coreFieldDefaults, dealStages, isClientStage } from "./domain";

describe("domain tables", () => {
  it("lists the six deal stages in pipeline order", () => {
    expect(dealStages.map((s) => [s.id, s.label])).toEqual([
      ["new", "Новый"],
      ["documents", "Документы"],
      ["pack_ready", "Пакет готов"],
      ["submitted", "Подано в банки"],
      ["approved", "Одобрено"],
      ["deal", "Сделка"],
    ]);
    expect(isClientStage("deal")).toBe(true);
    expect(isClientStage("archived")).toBe(false);
    expect(isClientStage(undefined)).toBe(false);
  });

  it("lists the 28 banks in display order with their keys", () => {
    expect(bankCatalogue).toHaveLength(28);
    expect(new Set(bankCatalogue.map((b) => b.id)).size).toBe(28);
    expect(bankCatalogue.map((b) => b.id).slice(0, 6)).toEqual([
      "bspb",
      "vbrr",
      "sovcom",
      "tkb",
      "psb",
      "gpb",
    ]);
    expect(bankCatalogue.map((b) => b.id).slice(-5)).toEqual([
      "sber",
      "vtb",
      "alfa",
      "domrf",
      "tbank",
    ]);
    expect(bankCatalogue[13]).toEqual({
      id: "metinv",
      name: "Металлинвестбанк",
      composition: "анкета + 2 согласия + характеристика",
      updated: "анкета 01.12",
      wave: 3,
      consents: 2,
      acceptsElectronic: false,
      reason: "анкета подключена 01.12 — расшифрована по бланку с 01.03.2025",
    });
    expect(bankCatalogue.filter((b) => b.consents !== undefined).map((b) => b.id)).toEqual([
      "metinv",
    ]);
    expect(bankCatalogue.filter((b) => b.originalNote !== undefined).map((b) => b.id)).toEqual([
      "sber",
      "vtb",
    ]);
    expect(bankCatalogue.find((b) => b.id === "vtb")?.reason).toMatch(/SMS.*\(разбор 29\.11\)$/);
    expect(bankCatalogue.filter((b) => b.acceptsElectronic)).toHaveLength(12);
    // The library's electronic group: the large banks that take applications electronically.
    const group = bankCatalogue.filter((b) => b.electronicGroup);
    expect(group.map((b) => b.id)).toEqual(["sber", "vtb", "alfa", "domrf", "tbank"]);
    for (const bank of group) expect(bank.acceptsElectronic, bank.id).toBe(true);
    expect(bankCatalogue.filter((b) => b.printed).map((b) => b.id)).toEqual([
      "bspb",
      "vbrr",
      "sovcom",
      "tkb",
      "psb",
      "sber",
      "vtb",
    ]);
  });

  it("derives the 29 core field defaults from the catalogue", () => {
    expect(coreFieldDefaults).toHaveLength(29);
    expect(coreFieldDefaults.filter((f) => f.defaultValue !== undefined).map((f) => f.id)).toEqual([
      "passport_series",
      "passport_code",
      "passport_issue_date",
      "employer",
      "position",
      "income",
      "object_price",
      "down_payment",
      "credit_term",
    ]);
    expect(coreFieldDefaults[0]).toEqual({
      id: "passport_series",
      label: "Серия и номер",
      section: "ПАСПОРТ",
      defaultValue: "4501 445566",
    });
    expect(coreFieldDefaults[28]).toEqual({
      id: "education",
      label: "Образование",
      section: "СЕМЬЯ",
    });
  });
});
