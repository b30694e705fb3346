import { describe, expect, it } from "vitest";

import type { CardDocument, ClientCard } from "@/lib/clients/clientCard";
import {
  checkAgainstCard,
  documentChecks,
  documentOwnerValues,
  lineState,
  scanPageParts,
  wholePage,
} from "./documentPreview";
import type { DocumentPicture } from "./documentPicture";

const scanPageHtml = (title: string, picture: DocumentPicture, text: string) =>
  wholePage(scanPageParts(title, picture, text));

const doc = (patch: Partial<CardDocument>): CardDocument => ({
  id: "d1",
  name: "Паспорт.png",
  status: "ok",
  note: "",
  ocrText: "",
  extracted: {},
  filePath: "/data/documents/c1/d1.png",
  role: "borrower",
  ...patch,
});

describe("the frame's page", () => {
  it("shows the picture once loaded, says so while it loads, and escapes every text", () => {
    const url = "vellumark://app/document-files/c1/d1.png";
    const shown = scanPageHtml("Документ: a", { url, state: "shown" }, "x");
    expect(shown).toContain(`<img src="${url}"`);
    expect(shown).not.toContain("Распознанный текст");
    const loading = scanPageHtml("Документ: a", { url, state: "loading" }, "x");
    expect(loading).toContain("Загружаю картинку документа…");
    expect(loading).not.toMatch(/<img|Распознанный текст/);
    const text = scanPageHtml("<t>", { state: "tiff" }, "Серия <b>4509</b>");
    expect(text).toContain("Распознанный текст");
    expect(text).toContain("Серия &lt;b&gt;4509&lt;/b&gt;");
    expect(text).not.toMatch(/<t>|<b>|<script/);
  });
});

describe("documentChecks", () => {
  it("has one line per recognised catalogue value, in the form the card takes it", () => {
    const checks = documentChecks(
      doc({
        extracted: {
          passport_series: "4509 123456",
          phone_hint: "+7 912 345-67-89",
          unknown_key: "x",
          marital_status: "состоит в браке",
          inn: "  ",
          passport_issue_date: "15032012",
        },
      }),
    );
    expect(checks).toEqual([
      { label: "Серия и номер", docValue: "45 09 123456", fieldId: "passport_series" },
      { label: "Семейное положение", docValue: "Женат/Замужем", fieldId: "marital_status" },
      { label: "Дата выдачи", docValue: "15.03.2012", fieldId: "passport_issue_date" },
    ]);
    expect(documentChecks(doc({ extracted: {} }))).toEqual([]);
  });
});

describe("whose values a document is compared with", () => {
  const card: Pick<ClientCard, "values" | "instances"> = {
    values: { inn: "borrower" },
    instances: [{ id: "p1", role: "co_borrower", name: "", values: { inn: "co" } }],
  };
  it.each([
    [{ role: "borrower" }, { values: { inn: "borrower" }, fills: true }],
    [{ role: "object" }, { values: { inn: "borrower" }, fills: true }],
    [{ role: "other" }, { values: { inn: "borrower" }, fills: false }],
    [
      { role: "co_borrower", personRef: "p1" },
      { values: { inn: "co" }, participantId: "p1", fills: true },
    ],
    // A participant removed since: the borrower, as the owner select then shows.
    [
      { role: "mortgagor", personRef: "gone" },
      { values: { inn: "borrower" }, fills: true },
    ],
  ] as const)("%j", (owner, expected) => {
    expect(documentOwnerValues(owner, card)).toEqual(expected);
  });
});

describe("checkAgainstCard", () => {
  const check = (fieldId: string, docValue: string) => ({ label: fieldId, docValue, fieldId });
  it.each([
    [check("passport_code", "770-102"), {}, "empty"],
    [check("passport_code", "770-102"), { passport_code: "  " }, "empty"],
    [check("passport_code", " 770-102 "), { passport_code: "770-102" }, "ok"],
    [check("passport_code", "770-103"), { passport_code: "770-102" }, "diff"],
    [check("passport_series", "45 01 445566"), { passport_series: "4501 445566" }, "ok"],
    [check("passport_series", "45 01 445566"), { passport_series: "45 01 445567" }, "diff"],
    [check("income", "85 000 ₽/мес"), { income: "85000" }, "ok"],
    [check("income", "85 000 ₽/мес"), { income: "98 700 ₽/мес — расчёт из 2-НДФЛ" }, "diff"],
    [check("inn", "500100732259"), { inn: "500100732258" }, "diff"],
  ] as const)("%j against %j is %s", (line, values, state) => {
    expect(checkAgainstCard(line, values)).toBe(state);
  });
});

describe("lineState", () => {
  const check = { label: "Серия и номер", docValue: "45 09 123456", fieldId: "passport_series" };
  const values = { passport_series: "45 09 123456" };
  const mark = (docId: string, value = "45 09 123456") => ({
    passport_series: { docId, value },
  });
  it.each([
    // The card's value was put there by this document's import and nobody has checked it.
    ["taken from this document", values, mark("d1"), "unchecked"],
    // Another document agrees with a value it did not make.
    ["taken from another document", values, mark("d2"), "ok"],
    ["checked by the broker", values, undefined, "ok"],
    // The broker changed the value after the import: the mark no longer holds.
    ["changed since", { passport_series: "4509 123456" }, mark("d1"), "ok"],
    ["differing", { passport_series: "45 01 445566" }, mark("d1", "45 01 445566"), "diff"],
    ["missing", {}, mark("d1"), "empty"],
  ] as const)("a value %s", (_case, cardValues, marks, state) => {
    expect(lineState(check, "d1", { values: cardValues, marks })).toBe(state);
  });
});
