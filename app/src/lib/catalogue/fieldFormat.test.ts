import { describe, expect, it } from "vitest";

import { formatFieldValue } from "./fieldFormat";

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
