import { describe, expect, it } from "vitest";

import { printedValue } from "./rowValues";

describe("printedValue", () => {
  it.each<[string, string, string]>([
    // As the card keeps a passport: the recognition's form, the typed form, digits alone.
    ["series", "4518 123456", "45 18"],
    ["number", "4518 123456", "123456"],
    ["series", "45 18 123456", "45 18"],
    ["number", "4518123456", "123456"],
    // Anything that is not ten digits of a passport gives neither part.
    ["series", "4518-123456", ""],
    ["number", "45 18 № 123456", ""],
    ["number", "II-АГ 123456", ""],
    ["series", "4518 12345", ""],
    ["series", "", ""],
  ])("the %s of the passport «%s» is «%s»", (part, text, printed) => {
    expect(printedValue({ part }, "passport_series", text)).toBe(printed);
  });

  it.each<[string, string]>([
    ["185 000 ₽/мес", "185"],
    ["185 500", "185,5"],
    ["185 550 ₽", "185,55"],
    ["630 381 ₽", "630,381"],
    ["1 250 000 ₽", "1 250"],
    ["185000", "185"],
    ["750", "0,75"],
    ["0", "0"],
    ["185 000,50 руб.", "185,001"],
    ["185 000,49 руб.", "185"],
    ["185 тыс. руб.", "185"],
    ["185,5 тыс. ₽", "185,5"],
    ["142 000 р. в месяц", "142"],
    ["98 700 ₽/мес — расчёт из 2-НДФЛ", "98,7"],
    // Texts that are no monthly amount in roubles print nothing rather than a wrong number.
    ["2 220 000 ₽/год", ""],
    ["185 000 ₽/мес — за 2024 год", ""],
    ["около 185 000", ""],
    ["$2 000", ""],
    ["185 000 000 000 000 ₽", ""],
    ["185 000,505", ""],
    ["", ""],
  ])("«%s» in thousands of roubles is «%s»", (text, printed) => {
    expect(printedValue({ unit: "thousand_rub" }, "income", text)).toBe(printed);
  });

  it.each<[string, string]>([
    ["240", "20 лет"],
    ["246", "20 лет 6 мес."],
    ["12", "1 год"],
    ["26", "2 года 2 мес."],
    ["7", "7 мес."],
    ["246 мес.", "20 лет 6 мес."],
    ["0", ""],
    ["20 лет", ""],
  ])("a term of «%s» months in years is «%s»", (text, printed) => {
    expect(printedValue({ unit: "years" }, "credit_term", text)).toBe(printed);
  });

  it("prints a value whole for a row that asks neither, and nothing for a part or unit unknown", () => {
    expect(printedValue({}, "passport_series", "4518 123456")).toBe("4518 123456");
    expect(printedValue({ part: null, unit: null }, "income", "185 000")).toBe("185 000");
    expect(printedValue({ part: "series" }, "passport_code", "780-012")).toBe("");
    expect(printedValue({ unit: "usd" }, "income", "185 000")).toBe("");
  });
});
