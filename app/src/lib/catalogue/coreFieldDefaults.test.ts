import { describe, expect, it } from "vitest";

import { coreFieldDefaults } from "./coreFieldDefaults";

describe("core field defaults", () => {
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
