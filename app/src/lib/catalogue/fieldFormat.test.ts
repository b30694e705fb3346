import { describe, expect, it } from "vitest";

import { coreCases } from "@/test/coreCases";
import {
  formatFieldValue,
  groupThousands,
  passportSeriesAndNumber,
  samePassportNumber,
} from "./fieldFormat";

describe("formatFieldValue", () => {
  // [field id, typed, expected]; the kinds are those of the catalogue.
  const cases: [string, string, string][] = [
    ["passport_series", "4501445566", "45 01 445566"],
    ["passport_series", "4501 445566", "45 01 445566"],
    ["passport_series", "45-01 445566", "45-01 445566"],
    ["passport_series", "450144556", "450144556"],
    ["passport_code", "770102", "770-102"],
    ["passport_code", "770 - 102", "770-102"],
    ["passport_code", "77010", "77010"],
    ["snils", "12345678901", "123-456-789 01"],
    ["snils", "123-456-789-01", "123-456-789 01"],
    ["inn", "7701 2345 67", "7701234567"],
    ["inn", "770123456789", "770123456789"],
    ["inn", "77012345678", "77012345678"],
    ["income", "85000", "85 000"],
    ["income", " 1234567 ", "1 234 567"],
    ["income", "85 000", "85 000"],
    ["income", "850", "850"],
    ["income", "85000 ₽", "85000 ₽"],
    // kind "date"
    ["passport_issue_date", "12032015", "12.03.2015"],
    ["passport_issue_date", "12.03.2015", "12.03.2015"],
    ["passport_issue_date", "32032015", "32032015"],
    ["passport_issue_date", "12132015", "12132015"],
    ["passport_issue_date", "00032015", "00032015"],
    // kind "money"
    ["object_price", "7200000", "7 200 000"],
    // kind "phone"
    ["alt_phone", "9120001122", "912 000-11-22"],
    ["alt_phone", "(912) 000 11 22", "912 000-11-22"],
    ["alt_phone", "89120001122", "89120001122"],
    ["work_phone", "(812) 123-45-67", "812 123-45-67"],
    // "+" and ten digits: an international number cut short, not a national one
    ["alt_phone", "+7 912 000 11 2", "+7 912 000 11 2"],
    // 89 and eight digits: a mobile number one digit short, not a national one
    ["alt_phone", "891 200 01 12", "891 200 01 12"],
    // kind "number"
    ["children_count", " 2 ", "2"],
    ["children_count", "два", "два"],
    // other kinds and unknown fields stay as typed
    ["employer", "  ООО 123  ", "  ООО 123  "],
    ["no_such_field", "12345678", "12345678"],
  ];

  it.each(cases)("%s: %j → %j", (fieldId, typed, expected) => {
    expect(formatFieldValue(fieldId, typed)).toBe(expected);
  });

  it("treats every Unicode blank as white space, but letters of other scripts as text", () => {
    expect(formatFieldValue("passport_series", "4501\u00a0445566")).toBe("45 01 445566");
    expect(formatFieldValue("inn", "٧٧٠١٢٣٤٥٦٧")).toBe("٧٧٠١٢٣٤٥٦٧");
  });
});

/** One value of a passport case: the core's recognised form and the card's. */
interface Forms {
  core: string;
  card: string;
}

/** One case of the table both sides read: a page's text and the values it gives. */
interface PassportCase {
  text: string;
  series?: Forms;
  code?: Forms;
}

// The cases the core's recognition test reads too; it holds each text to the core's forms.
const passportCases = coreCases<PassportCase>("ocr/passport_numbers.json");

/** How the page misreads the core's forms of one case; empty when it reads them as the case says. */
function misreadings({ series, code }: PassportCase): string[] {
  const faults: string[] = [];
  if (series) {
    const kept = formatFieldValue("passport_series", series.core);
    if (kept !== series.card) faults.push(`${series.core} is kept as ${kept}, not ${series.card}`);
    if (!samePassportNumber(series.core, series.card))
      faults.push(`${series.core} and ${series.card} name two passports`);
    const printed = passportSeriesAndNumber(series.card);
    if (!printed || `${printed.series} ${printed.number}` !== series.card)
      faults.push(`${series.card} is not printed as the card keeps it`);
  }
  if (code) {
    const kept = formatFieldValue("passport_code", code.core);
    if (kept !== code.card) faults.push(`${code.core} is kept as ${kept}, not ${code.card}`);
  }
  return faults;
}

describe("groupThousands", () => {
  it.each([
    ["", ""],
    ["7", "7"],
    ["123", "123"],
    ["1234", "1 234"],
    ["123456", "123 456"],
    ["1234567", "1 234 567"],
  ])("groups %j as %j", (digits, grouped) => expect(groupThousands(digits)).toBe(grouped));

  it("groups a number of any length in threes from the right", () => {
    const groups = groupThousands("9".repeat(100_001)).split(" ");
    expect(groups[0]).toBe("99");
    expect(groups.slice(1).every((group) => group === "999")).toBe(true);
    expect(groups).toHaveLength(33_334);
  });
});

describe("the passport cases the core reads too", () => {
  it("give forms that the card takes as its own and knows as one passport", () => {
    expect(passportCases.some((c) => c.series) && passportCases.some((c) => c.code)).toBe(true);
    for (const c of passportCases) expect(misreadings(c), c.text).toEqual([]);
  });

  it("catch a form of the core's that the card would keep as it came", () => {
    const planted = { text: "planted" };
    expect(
      misreadings({ ...planted, series: { core: "4518-123456", card: "45 18 123456" } }),
    ).toEqual(["4518-123456 is kept as 4518-123456, not 45 18 123456"]);
    expect(misreadings({ ...planted, code: { core: "770/001", card: "770-001" } })).toEqual([
      "770/001 is kept as 770/001, not 770-001",
    ]);
  });
});
