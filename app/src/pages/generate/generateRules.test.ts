import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { ClientCard } from "@/lib/clients/clientCard";
import { banksWithPack, hasPack } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { aBank } from "@/test/banks";
import type { ClientStage } from "@/lib/catalogue/dealStages";
import {
  chosenBanks,
  defaultSelection,
  fileNameOf,
  folderOf,
  isFormed,
  loadBankSelection,
  pdfRequest,
  progressPercent,
  saveBankSelection,
  selectionKey,
  stageAfterPackage,
} from "./generateRules";

// The banks that have a pack, in catalogue order.
const withPack = banksWithPack().map((bank) => bank.id);
const selectedIds = (selected: Record<string, boolean>) =>
  Object.keys(selected).filter((id) => selected[id]);

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("the remembered selection", () => {
  it("starts with every bank that has a pack and the plain format", () => {
    const selection = loadBankSelection("c1");
    expect(selectedIds(selection.selected).sort()).toEqual([...withPack].sort());
    expect(Object.keys(selection.selected)).toHaveLength(bankCatalogue.length);
    expect(selection.marked).toBe(false);
  });

  it("lays a client's stored choice over the default and keeps other clients apart", () => {
    const [dropped, kept] = withPack;
    saveBankSelection("c1", { [dropped]: false, [kept]: true }, true);
    saveBankSelection("c2", { [kept]: false }, false);
    const first = loadBankSelection("c1");
    expect(selectedIds(first.selected).sort()).toEqual(
      withPack.filter((id) => id !== dropped).sort(),
    );
    expect(first.marked).toBe(true);
    expect(selectedIds(loadBankSelection("c2").selected)).not.toContain(kept);
    expect(loadBankSelection("c3")).toEqual(defaultSelection());
  });

  it.each([
    ["unreadable storage", "{not json"],
    ["an entry without a selection", JSON.stringify({ c1: { marked: true } })],
    ["a store that is no object", JSON.stringify(["c1"])],
  ])("gives the default for %s", (_, stored) => {
    localStorage.setItem(selectionKey, stored);
    expect(loadBankSelection("c1")).toEqual(defaultSelection());
  });

  it("counts only an exact true as the marked format", () => {
    localStorage.setItem(selectionKey, JSON.stringify({ c1: { selected: {}, marked: "true" } }));
    expect(loadBankSelection("c1").marked).toBe(false);
  });

  it("replaces an unreadable store when saving, and ignores a storage that refuses writes", () => {
    localStorage.setItem(selectionKey, "{not json");
    saveBankSelection("c1", { sber: false }, false);
    expect(JSON.parse(localStorage.getItem(selectionKey)!)).toEqual({
      c1: { selected: { sber: false }, marked: false },
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    expect(() => saveBankSelection("c1", {}, true)).not.toThrow();
  });
});

it("works only on selected banks that have a pack, in catalogue order", () => {
  const [first, second, third] = withPack;
  const withoutPack = aBank("bank without a pack", (bank) => !hasPack(bank.id)).id;
  const chosen = chosenBanks({
    [third]: true,
    [withoutPack]: true,
    [first]: true,
    [second]: false,
  });
  expect(chosen.map((bank) => bank.id)).toEqual([first, third]);
});

describe("progress of a build", () => {
  // Three chosen banks: a step forms one more of them, in catalogue order.
  it.each([
    ["idle", 0, [false, false, false]],
    ["running", 0, [false, false, false]],
    ["running", 1, [true, false, false]],
    ["running", 2, [true, true, false]],
    ["done", 0, [true, true, true]],
  ] as const)("%s after %i steps marks %j", (state, counter, formed) => {
    expect([0, 1, 2].map((position) => isFormed(state, counter, position))).toEqual(formed);
  });

  it.each([
    [false, 0, 3, 0],
    [false, 1, 3, 33],
    [false, 2, 3, 67],
    [false, 1, 1, 100],
    [false, 0, 0, 0],
    [true, 1, 3, 100],
  ])("done %s, %i steps of %i banks: %i%%", (done, counter, banks, percent) => {
    expect(progressPercent(done, counter, banks)).toBe(percent);
  });
});

it.each([
  ["new", "pack_ready"],
  ["documents", "pack_ready"],
  ["pack_ready", "pack_ready"],
  ["submitted", "submitted"],
  ["approved", "approved"],
  ["deal", "deal"],
] as const)("a complete package leads a deal in %s to %s", (stage, next) => {
  expect(stageAfterPackage(stage as ClientStage)).toBe(next);
});

describe("the pieces of a path the core answered with", () => {
  it.each([
    [
      "/home/b/.local/share/ru.vellumark.desktop/outputs/c1/blank-sber.pdf",
      "/home/b/.local/share/ru.vellumark.desktop/outputs/c1",
      "blank-sber.pdf",
    ],
    ["C:\\Users\\b\\outputs\\c1\\blank-vtb.pdf", "C:\\Users\\b\\outputs\\c1", "blank-vtb.pdf"],
    ["/data/outputs\\c1/blank-tkb.pdf", "/data/outputs\\c1", "blank-tkb.pdf"],
    ["/blank-psb.pdf", "/", "blank-psb.pdf"],
    ["blank-psb.pdf", null, "blank-psb.pdf"],
  ])("%s lies in %s as %s", (path, folder, name) => {
    expect(folderOf(path)).toBe(folder);
    expect(fileNameOf(path)).toBe(name);
  });
});

it("asks for a bank's PDF with the anketa's sections, without the sample values", () => {
  const card = {
    id: "c1",
    stage: "new",
    name: "Лебедев Павел",
    phone: "+7 912 000-11-22",
    object: "квартира",
    values: { inn: "667101234567" },
  } as unknown as ClientCard;
  const sber = bankCatalogue.find((bank) => bank.id === "sber")!;
  const request = pdfRequest(card, sber);
  expect(request).toMatchObject({ client_id: "c1", bank_id: "sber", bank_name: sber.name });
  expect(request.form_note).toMatch(/^редакция: /);
  expect(request.sections[0]).toEqual({
    title: "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ",
    rows: [
      { label: "ФИО", value: "Лебедев Павел" },
      { label: "Телефон", value: "+7 912 000-11-22" },
      { label: "Объект кредитования", value: "квартира" },
    ],
  });
  const rows = request.sections.flatMap((section) => section.rows);
  expect(rows.every((row) => Object.keys(row).join() === "label,value")).toBe(true);
  expect(rows.some((row) => row.value === "667101234567")).toBe(true);
});
