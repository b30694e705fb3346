import { describe, expect, it } from "vitest";

import {
  cardDocumentFromImport,
  cardDocumentFromStored,
  documentOwnerLabel,
  documentsMissingFromCard,
  guessDocumentOwner,
  holdersNamedByFile,
} from "./cardDocuments";
import type { Participant } from "@/lib/clients/clientCard";
import type { DocumentRecord, ImportResult } from "@/lib/bridge/commandApi";

const person = (id: string, role: Participant["role"], values: Record<string, string> = {}) => ({
  id,
  role,
  name: "",
  values,
});

describe("documentOwnerLabel", () => {
  const a = person("a", "co_borrower");
  const b = person("b", "mortgagor");
  const c = person("c", "co_borrower", { full_name: "  Иванова Ольга  " });
  const participants = [a, b, c];

  it.each([
    [{ role: "borrower" }, undefined],
    [{ role: "object" }, "объект"],
    [{ role: "other" }, "прочее"],
    [{ role: "co_borrower", personRef: "a" }, "созаёмщик 1"],
    [{ role: "mortgagor", personRef: "b" }, "залогодатель 1"],
    [{ role: "co_borrower", personRef: "c" }, "созаёмщик: Иванова Ольга"],
    [{ role: "co_borrower", personRef: "gone" }, "созаёмщик"],
    [{ role: "mortgagor" }, "залогодатель"],
  ] as const)("%j → %s", (doc, label) => {
    expect(documentOwnerLabel(doc, participants)).toBe(label);
  });

  it("follows the participant's name as it is typed, and its removal", () => {
    const second = person("s", "co_borrower");
    const doc = { role: "co_borrower", personRef: "s" } as const;
    expect(documentOwnerLabel(doc, [a, second])).toBe("созаёмщик 2");
    expect(documentOwnerLabel(doc, [a, { ...second, values: { full_name: "Пётр" } }])).toBe(
      "созаёмщик: Пётр",
    );
    expect(documentOwnerLabel(doc, [a])).toBe("созаёмщик");
  });
});

describe("guessDocumentOwner", () => {
  const co = person("co", "co_borrower", {
    inn: "770123456789",
    passport_series: "45 01 445566",
  });
  const mo = person("mo", "mortgagor", { snils: "123-456-789 01" });

  it.each([
    ["scan.pdf", { inn: "770123456789" }, [co, mo], { role: "co_borrower", personRef: "co" }],
    ["scan.pdf", { snils: "123-456-789 01" }, [co, mo], { role: "mortgagor", personRef: "mo" }],
    // A recognised series is written "4501 445566", the card's "45 01 445566": one passport.
    [
      "scan.pdf",
      { passport_series: "4501 445566" },
      [co, mo],
      { role: "co_borrower", personRef: "co" },
    ],
    ["scan.pdf", { passport_series: "4501 445567" }, [co, mo], { role: "borrower" }],
    ["Паспорт супруга.jpg", {}, [mo, co], { role: "co_borrower", personRef: "co" }],
    ["co-borrower_income.pdf", {}, [co], { role: "co_borrower", personRef: "co" }],
    ["CoBorrower.pdf", {}, [co], { role: "co_borrower", personRef: "co" }],
    ["Залогодатель.pdf", {}, [co, mo], { role: "mortgagor", personRef: "mo" }],
    ["mortgagor-passport.pdf", {}, [co, mo], { role: "mortgagor", personRef: "mo" }],
    ["mortgage-application.pdf", {}, [co, mo], { role: "borrower" }],
    // No co-borrower: the name test falls through to the mortgagor test, then the borrower,
    // who holds the document only for want of the person its name names.
    ["супруг залогодатель.pdf", {}, [mo], { role: "mortgagor", personRef: "mo" }],
    ["супруг.pdf", {}, [mo], { role: "borrower", namedFor: "spouse" }],
    ["Созаемщик.pdf", {}, [mo], { role: "borrower", namedFor: "co_borrower" }],
    ["Залогодатель.pdf", {}, [co], { role: "borrower", namedFor: "mortgagor" }],
    ["супруг залогодатель.pdf", {}, [], { role: "borrower", namedFor: "spouse" }],
    // A number found decides before the name.
    [
      "Паспорт супруги.jpg",
      { snils: "123-456-789 01" },
      [mo],
      { role: "mortgagor", personRef: "mo" },
    ],
    ["Паспорт.jpg", {}, [], { role: "borrower" }],
    ["scan.pdf", { inn: "" }, [person("x", "co_borrower", { inn: "" })], { role: "borrower" }],
  ] as const)("%s with %j", (name, extracted, participants, owner) => {
    expect(guessDocumentOwner(name, extracted, participants)).toEqual(owner);
  });
});

describe("holdersNamedByFile", () => {
  it.each([
    // A spouse, in the forms a name takes.
    ["Паспорт супруги.jpg", ["spouse"]],
    ["Справка 2-НДФЛ супруга.pdf", ["spouse"]],
    ["СУПРУГ паспорт.PNG", ["spouse"]],
    ["паспорт_супругу.jpg", ["spouse"]],
    ["Согласие супруга(-и) на сделку.pdf", ["spouse"]],
    ["ндфл супругой.pdf", ["spouse"]],
    // A co-borrower, Russian and English.
    ["Созаемщик паспорт.jpg", ["co_borrower"]],
    ["созаёмщика 2-НДФЛ.pdf", ["co_borrower"]],
    ["ПаспортСозаемщика.jpg", ["co_borrower"]],
    ["паспорт со-заемщика.jpg", ["co_borrower"]],
    ["соза_паспорт.jpg", ["co_borrower"]],
    ["co-borrower_income.pdf", ["co_borrower"]],
    ["Co Borrower passport.jpg", ["co_borrower"]],
    ["coborrower.pdf", ["co_borrower"]],
    // A mortgagor.
    ["Залогодатель паспорт.jpg", ["mortgagor"]],
    ["паспорт залогод.jpg", ["mortgagor"]],
    ["mortgagor-passport.pdf", ["mortgagor"]],
    ["супруг залогодатель.pdf", ["spouse", "mortgagor"]],
    // Names that only hold the letters are the borrower's own.
    ["Справка ООО Лесозаготовка.pdf", []],
    ["Мясозаготовительный комбинат справка.pdf", []],
    ["Согласие залогодержателя.pdf", []],
    ["mortgage-application.pdf", []],
    ["Паспорт.jpg", []],
    ["Анкета заемщика.pdf", []],
    ["Свидетельство о браке.pdf", []],
  ] as const)("%s → %j", (name, named) => {
    expect(holdersNamedByFile(name)).toEqual(named);
  });
});

describe("cardDocumentFromImport", () => {
  const reply = (status: string, text: string, message: string): ImportResult => ({
    document: {
      id: "d1",
      client_id: "c1",
      document_type: "image",
      file_path: "/data/documents/c1/d1.png",
      file_hash: "ab",
      ocr_status: status,
      expires_at: null,
      ocr_text: text,
    },
    extracted: status === "done" ? { inn: "7701234567" } : {},
    ocr_engine: "tesseract",
    ocr_message: message,
  });

  it("records a recognised file as ok with the text's length in its note", () => {
    const doc = cardDocumentFromImport(reply("done", "ИНН 7701234567 ё", "Распознано"), "inn.png", {
      role: "co_borrower",
      personRef: "p1",
    });
    expect(doc).toEqual({
      id: "d1",
      name: "inn.png",
      status: "ok",
      note: "Распознано · OCR · 16 симв.",
      ocrText: "ИНН 7701234567 ё",
      extracted: { inn: "7701234567" },
      filePath: "/data/documents/c1/d1.png",
      role: "co_borrower",
      personRef: "p1",
    });
  });

  it.each(["failed", "unavailable", "empty"])(
    "records a %s recognition as warn with the message alone",
    (status) => {
      const doc = cardDocumentFromImport(reply(status, "", "Tesseract не найден"), "scan.png", {
        role: "borrower",
      });
      expect(doc.status).toBe("warn");
      expect(doc.note).toBe("Tesseract не найден");
      expect("personRef" in doc).toBe(false);
    },
  );
});

describe("documents the card never heard of", () => {
  const record = (id: string, more: Partial<DocumentRecord> = {}): DocumentRecord => ({
    id,
    client_id: "c1",
    document_type: "image",
    file_path: `/data/documents/c1/${id}.png`,
    file_hash: "ab",
    ocr_status: "done",
    expires_at: null,
    ocr_text: "",
    source_name: `${id}-скан.png`,
    ...more,
  });

  it("are the finished rows of the client that the card does not list, each once", () => {
    const stored = [
      record("listed"),
      record("done"),
      record("empty", { ocr_status: "empty" }),
      record("failed", { ocr_status: "failed" }),
      record("unavailable", { ocr_status: "unavailable" }),
      // An import under way, or one the next start takes back.
      record("pending", { ocr_status: "pending" }),
      record("odd", { ocr_status: "что-то" }),
      record("other-client", { client_id: "c2" }),
      record("done"),
    ];
    expect(documentsMissingFromCard([{ id: "listed" }], stored, "c1").map((r) => r.id)).toEqual([
      "done",
      "empty",
      "failed",
      "unavailable",
    ]);
    expect(documentsMissingFromCard([], [], "c1")).toEqual([]);
  });

  it.each([
    ["done", "ok", "Распознано · OCR · 9 симв."],
    ["empty", "warn", "Файл распознан, но текст не найден"],
    ["failed", "warn", "OCR не прошёл"],
    ["unavailable", "warn", "файл сохранён без распознавания"],
  ] as const)("come back after a %s recognition as %s, noted %j", (status, shown, note) => {
    const text = status === "done" ? "ПАСПОРТ 1" : "";
    expect(
      cardDocumentFromStored(record("d1", { ocr_status: status, ocr_text: text }), []),
    ).toEqual({
      id: "d1",
      name: "d1-скан.png",
      status: shown,
      note,
      ocrText: text,
      extracted: {},
      filePath: "/data/documents/c1/d1.png",
      role: "borrower",
    });
  });

  it("bring the values and the picture the core read again, and go to the owner of the numbers found", () => {
    const spouse = person("p1", "co_borrower", { inn: "770123456789" });
    const doc = cardDocumentFromStored(
      {
        ...record("d1", { source_name: "ИНН.pdf" }),
        extracted: { inn: "770123456789", phone_hint: "+7 900", odd: 5 } as never,
        preview_file: "d1.preview.png",
      },
      [spouse],
    );
    expect(doc).toMatchObject({
      extracted: { inn: "770123456789", phone_hint: "+7 900" },
      previewFile: "d1.preview.png",
      role: "co_borrower",
      personRef: "p1",
    });
  });

  it("are named as the file imported, else as the stored copy, and owned as an import guesses", () => {
    const spouse = person("p1", "co_borrower");
    const named = cardDocumentFromStored(record("d1", { source_name: "Паспорт супруга.png" }), [
      spouse,
    ]);
    expect([named.name, named.role, named.personRef]).toEqual([
      "Паспорт супруга.png",
      "co_borrower",
      "p1",
    ]);
    for (const source_name of [undefined, ""]) {
      expect(cardDocumentFromStored(record("d2", { source_name }), []).name).toBe("d2.png");
    }
  });
});
