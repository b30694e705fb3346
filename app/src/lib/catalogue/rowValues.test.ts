import { describe, expect, it } from "vitest";

import { fieldCatalogue } from "./fieldCatalogue";
import { catalogueFieldRow, fieldUnits, joinedParts, printedValue, unitFits } from "./rowValues";

describe("printedValue", () => {
  it.each<[string, string, string | undefined]>([
    // As the card keeps a passport: the recognition's form, the typed forms, digits alone.
    ["series", "4518 123456", "45 18"],
    ["number", "4518 123456", "123456"],
    ["series", "45 18 123456", "45 18"],
    ["number", "4518123456", "123456"],
    ["series", "45 18 № 123456", "45 18"],
    ["number", "45 18 № 123456", "123456"],
    ["number", "4518 №123456", "123456"],
    ["series", "серия 4518 номер 123456", "45 18"],
    ["number", "Серия 45 18 № 123456", "123456"],
    // Anything that is not ten digits of a passport is told apart, for the row to print it whole.
    ["series", "4518-123456", undefined],
    ["number", "II-АГ 123456", undefined],
    ["series", "4518 12345", undefined],
    ["number", "4518 № 123456 от 2019", undefined],
    ["series", "", ""],
  ])("the %s of the passport «%s» is «%s»", (part, text, printed) => {
    expect(printedValue({ part }, "passport_series", text)).toBe(printed);
  });

  // Under a caption that names the unit, as BSPB's section "в тыс. руб." does: the number alone.
  const inThousands = { unit: "thousand_rub", label: "в тыс. руб." };
  it.each<[string, string | undefined]>([
    ["185 000 ₽/мес", "185"],
    ["185 000 рублей", "185"],
    ["185 000 руб.", "185"],
    ["185 000 руб./мес.", "185"],
    ["185\u00a0000\u00a0₽", "185"],
    ["185000р", "185"],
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
    ["185 тысяч рублей", "185"],
    ["185,5 тыс. ₽", "185,5"],
    ["142 000 р. в месяц", "142"],
    ["142 000 ₽ ежемесячно", "142"],
    ["98 700 ₽/мес — расчёт из 2-НДФЛ", "98,7"],
    // Blanks anywhere between the words, or none.
    ["185  тыс.  руб.  /  мес", "185"],
    ["185тыс.руб/мес", "185"],
    // Texts that are no monthly amount in roubles are not read as one.
    ["2 220 000 ₽/год", undefined],
    ["185 000 ₽/мес — за 2024 год", undefined],
    ["около 185 000", undefined],
    ["$2 000", undefined],
    ["185 000 000 000 000 ₽", undefined],
    ["185 000,505", undefined],
    ["", ""],
  ])("«%s» in thousands of roubles is «%s»", (text, printed) => {
    expect(printedValue(inThousands, "income", text)).toBe(printed);
  });

  it("reads an amount across long runs of blanks, and none where a stray letter ends them", () => {
    const run = (blank: string) => blank.repeat(100_000);
    const read = (text: string) => printedValue(inThousands, "income", text);
    expect(read(`185${run(" ")}тыс.${run("\n")}₽${run("\u00a0")}/мес`)).toBe("185");
    expect(read(`185 000${run(" ")}x`)).toBeUndefined();
    expect(read(`185${run("\n")}тыс.${run(" ")}руб.${run(" ")}x`)).toBeUndefined();
  });

  // [as typed, in years, in months]: a box in years takes the months over whole years written
  // out, and a text that reads as no term has no form in either unit. The months are the number
  // alone under a caption that names them ("Срок кредита, мес.").
  const inMonths = { unit: "months", label: "Срок кредита, мес." };
  it.each<[string, string | undefined, string | undefined]>([
    ["240", "20 лет", "240"],
    ["12", "1 год", "12"],
    ["24", "2 года", "24"],
    ["246", "20 лет 6 мес.", "246"],
    ["26", "2 года 2 мес.", "26"],
    ["7", "7 мес.", "7"],
    ["246 мес.", "20 лет 6 мес.", "246"],
    ["240 месяцев", "20 лет", "240"],
    ["20 лет", "20 лет", "240"],
    ["20лет", "20 лет", "240"],
    ["1 год", "1 год", "12"],
    ["2 года", "2 года", "24"],
    ["20 лет 6 мес.", "20 лет 6 мес.", "246"],
    ["20 лет 6 месяцев", "20 лет 6 мес.", "246"],
    ["20 лет 0 мес.", "20 лет", "240"],
    ["0", undefined, undefined],
    ["0 лет", undefined, undefined],
    ["двадцать лет", undefined, undefined],
    ["20,5 лет", undefined, undefined],
    ["", "", ""],
  ])("a term of «%s» is «%s» in years and «%s» in months", (text, years, months) => {
    expect(printedValue({ unit: "years", label: "Срок кредита" }, "credit_term", text)).toBe(years);
    expect(printedValue(inMonths, "credit_term", text)).toBe(months);
  });

  // A bank reading a bare number under words that do not name its unit cannot tell months from
  // years, or thousands from roubles: the unit's word follows the number there. The words over a
  // box are the row's label and its section's title.
  it.each<[string, string, string, string, string | undefined]>([
    ["months", "Срок кредита", "I. Параметры кредита", "246", "246 мес."],
    ["months", "Срок кредита", "", "20 лет", "240 мес."],
    ["months", "Срок кредита, мес.", "", "246", "246"],
    ["months", "Срок кредита (месяцев)", "", "246", "246"],
    ["months", "Срок", "Параметры кредита, мес.", "246", "246"],
    ["months", "МЕС.", "", "246", "246"],
    // "среднемесячный" speaks of a month's sum, not of a term in months.
    ["months", "Срок кредита", "Доходы (среднемесячный размер)", "246", "246 мес."],
    ["months", "Срок кредита", "", "двадцать лет", undefined],
    ["months", "Срок кредита", "", "", ""],
    ["thousand_rub", "По основному месту работы", "Доходы, в тыс. руб.:", "185 000", "185"],
    ["thousand_rub", "Доход, тысяч рублей", "", "185 000", "185"],
    ["thousand_rub", "По основному месту работы", "Доходы", "185 000", "185 тыс. руб."],
    // A term in years carries its own words.
    ["years", "Срок кредита", "", "246", "20 лет 6 мес."],
  ])("a %s row «%s» under «%s» prints «%s» as «%s»", (unit, label, heading, text, printed) => {
    const field = unit === "thousand_rub" ? "income" : "credit_term";
    expect(printedValue({ unit, label }, field, text, heading)).toBe(printed);
  });

  it("prints a value whole for a row that asks neither, and reads none for a part or unit unknown", () => {
    expect(printedValue({}, "passport_series", "4518 123456")).toBe("4518 123456");
    expect(printedValue({ part: null, unit: null }, "income", "185 000")).toBe("185 000");
    expect(printedValue({ part: "series" }, "passport_code", "780-012")).toBeUndefined();
    expect(printedValue({ unit: "usd" }, "income", "185 000")).toBeUndefined();
  });
});

describe("fieldUnits", () => {
  it("knows the unit of every catalogue field whose label names one, and prints it there", () => {
    const naming = fieldCatalogue.filter((field) =>
      /,\s*(?:мес\.?|лет|г\.|руб\.?|тыс\.\s*руб\.?|₽|%)$/i.test(field.label),
    );
    expect(naming.map((field) => field.id).sort()).toEqual(Object.keys(fieldUnits).sort());
    for (const field of naming) {
      expect(unitFits(field.id, fieldUnits[field.id]), field.id).toBe(true);
      expect(catalogueFieldRow(field)).toEqual({
        label: field.label,
        field: field.id,
        unit: fieldUnits[field.id],
      });
    }
    const plain = fieldCatalogue.find((field) => !Object.hasOwn(fieldUnits, field.id))!;
    expect(catalogueFieldRow(plain)).toEqual({ label: plain.label, field: plain.id });
  });
});

describe("joinedParts", () => {
  it.each<[string[], string]>([
    [
      ["191025", "г. Санкт-Петербург", "ул. Марата", "д. 25"],
      "191025, г. Санкт-Петербург, ул. Марата, д. 25",
    ],
    [["", "Ленинградская область", "  ", " Всеволожск "], "Ленинградская область, Всеволожск"],
    [["", ""], ""],
  ])("joins %j as «%s»", (parts, joined) => {
    expect(joinedParts(parts)).toBe(joined);
  });
});
