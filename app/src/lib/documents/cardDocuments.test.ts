import { describe, expect, it } from "vitest";

import {
  cardDocumentFromImport,
  documentOwnerLabel,
  fillFromRecognised,
  guessDocumentOwner,
} from "./cardDocuments";
import type { Participant } from "@/lib/clients/clientCard";
import type { ImportResult } from "@/lib/bridge/commandApi";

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
    // No co-borrower: the name test falls through to the mortgagor test, then the borrower.
    ["супруг залогодатель.pdf", {}, [mo], { role: "mortgagor", personRef: "mo" }],
    ["супруг.pdf", {}, [mo], { role: "borrower" }],
    ["scan.pdf", { inn: "" }, [person("x", "co_borrower", { inn: "" })], { role: "borrower" }],
  ] as const)("%s with %j", (name, extracted, participants, owner) => {
    expect(guessDocumentOwner(name, extracted, participants)).toEqual(owner);
  });
});

describe("fillFromRecognised", () => {
  it("fills empty and sample-valued fields only, in the usual form, and skips the phone hint", () => {
    const current = {
      passport_code: "770-102", // the sample value
      employer: "ООО Ромашка",
      income: "",
    };
    const result = fillFromRecognised(current, {
      passport_series: "4501 445566",
      passport_code: "500-001",
      employer: "ООО Вектор",
      income: "85000",
      phone_hint: "+7 912 000-11-22",
      no_such_field: "x",
      email: "",
    });
    expect(result.values).toEqual({
      passport_series: "45 01 445566",
      passport_code: "500-001",
      employer: "ООО Ромашка",
      income: "85 000",
    });
    expect(result.applied).toBe(3);
    expect(result.labels).toEqual(["Серия и номер", "Код подразделения", "Средний доход"]);
    // The written fields with their values in the form they were written in.
    expect(result.written).toEqual({
      passport_series: "45 01 445566",
      passport_code: "500-001",
      income: "85 000",
    });
  });

  it("changes nothing when every found field is filled", () => {
    const current = { employer: "ООО Ромашка", inn: "7701234567" };
    const result = fillFromRecognised(current, { employer: "ООО Вектор", phone_hint: "+7" });
    expect(result).toEqual({ values: current, applied: 0, labels: [], written: {} });
    expect(result.values).toBe(current);
  });

  it.each([
    ["не состоит в браке", "Холост/Не замужем"],
    ["состоит в браке", "Женат/Замужем"],
    ["разведена", "Разведен(-а)"],
    ["разведен", "Разведен(-а)"],
    ["вдова", "Вдовец/Вдова"],
    ["вдовец", "Вдовец/Вдова"],
  ])("writes the marital phrase %j as the option %j", (phrase, option) => {
    expect(fillFromRecognised({}, { marital_status: phrase }).values.marital_status).toBe(option);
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
