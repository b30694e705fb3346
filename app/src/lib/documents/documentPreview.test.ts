import { describe, expect, it } from "vitest";

import { buildDocumentPreview, checkAgainstCard, previewPageHtml } from "./documentPreview";

const doc = (name: string, status: "ok" | "warn" = "ok", note = "") => ({ name, status, note });
const card = (values: Record<string, string>, name = "Лебедев Павел Ильич") => ({ name, values });

/** The preview's table as label → value, read from its HTML. */
function rows(html: string): Record<string, string> {
  const page = new DOMParser().parseFromString(html, "text/html");
  return Object.fromEntries(
    [...page.querySelectorAll("table.rows tr")].map((tr) => {
      const [label, value] = [...tr.querySelectorAll("td")].map((td) => td.textContent ?? "");
      return [label, value];
    }),
  );
}

describe("buildDocumentPreview", () => {
  it("greys and tilts a passport without a text layer, and reconciles the series by its digits", () => {
    const owner = card({ passport_series: "45 01 445566", passport_code: "770-102" });
    const preview = buildDocumentPreview(doc("Паспорт_скан.jpg", "warn"), owner);
    expect(preview.html).toContain("СКАН · БЕЗ ТЕКСТОВОГО СЛОЯ");
    expect(rows(preview.html)["Серия и номер"]).toBe("4501445566");
    const series = preview.checks.find((c) => c.label === "Серия и номер")!;
    expect(checkAgainstCard(series, owner)).toBe("ok");
    expect(buildDocumentPreview(doc("паспорт.pdf"), owner).html).not.toContain("СКАН");
  });

  it("never shows a value the card does not hold: a missing birth place or income is a dash", () => {
    const empty = card({});
    const passport = buildDocumentPreview(doc("паспорт.pdf"), empty);
    expect(rows(passport.html)["Место рождения"]).toBe("—");
    expect(passport.checks.find((c) => c.label === "Место рождения")!.docValue).toBe("");

    const income = buildDocumentPreview(doc("Справка 2-НДФЛ.pdf"), empty);
    expect(rows(income.html)["Средний доход"]).toBe("—");
    expect(income.html).not.toMatch(/96 300|98 700|Работодатель»/);
    expect(income.html).toContain("Главный бухгалтер");

    // The card's own sample income is shown as the card holds it, not as another number.
    const sample = card({ income: "98 700 ₽/мес — расчёт из 2-НДФЛ" });
    expect(rows(buildDocumentPreview(doc("ндфл.pdf"), sample).html)["Средний доход"]).toBe(
      "98 700 ₽/мес — расчёт из 2-НДФЛ",
    );
  });

  it("shows the card's own INN and SNILS, never made-up digits, and never compares them", () => {
    const owner = card({ inn: "770123456789", snils: "123-456-789 01" });
    const inn = buildDocumentPreview(doc("ИНН.pdf"), owner);
    expect(rows(inn.html).ИНН).toBe("770123456789");
    expect(inn.checks.every((c) => c.fieldId === undefined)).toBe(true);
    expect(rows(buildDocumentPreview(doc("снилс.png"), owner).html)["Номер СНИЛС"]).toBe(
      "123-456-789 01",
    );
    expect(rows(buildDocumentPreview(doc("ИНН.pdf"), card({})).html).ИНН).toBe("—");
  });

  it("shows any other document with its note, under its own name", () => {
    const preview = buildDocumentPreview(doc("выписка.pdf", "ok", "OCR · 10 симв."), card({}));
    expect(rows(preview.html)).toEqual({
      ФИО: "Лебедев Павел Ильич",
      Примечание: "OCR · 10 симв.",
    });
    expect(preview.checks).toEqual([{ label: "ФИО", docValue: "Лебедев Павел Ильич" }]);
  });
});

describe("previewPageHtml", () => {
  it("writes every outside text as text", () => {
    const html = previewPageHtml('<b>"x" & y</b>', "<i>", [["<l>", "<script>1</script>"]], false);
    expect(html).not.toMatch(/<b>|<i>|<l>|<script>/);
    expect(html).toContain("&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;");
  });
});

describe("checkAgainstCard", () => {
  it.each([
    [{ label: "ФИО", docValue: "x" }, {}, "ok"],
    [{ label: "Код", docValue: "770-102", fieldId: "passport_code" }, {}, "empty"],
    [
      { label: "Код", docValue: " 770-102 ", fieldId: "passport_code" },
      { passport_code: "770-102" },
      "ok",
    ],
    [
      { label: "Код", docValue: "770-103", fieldId: "passport_code" },
      { passport_code: "770-102" },
      "diff",
    ],
    [
      { label: "Серия", docValue: "4501445566", fieldId: "passport_series" },
      { passport_series: "45 01 445567" },
      "diff",
    ],
  ] as const)("%j against %j is %s", (check, values, state) => {
    expect(checkAgainstCard(check, { values })).toBe(state);
  });
});
