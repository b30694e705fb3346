import { describe, expect, it } from "vitest";
import {
  coreFields,
  fieldBlocks,
  fieldById,
  fieldCatalogue,
  fieldIds,
  fieldSections,
  fieldsOfBlock,
  personFields,
} from "./fieldCatalogue";

const countBy = <T>(items: readonly T[], key: (item: T) => string) =>
  items.reduce<Record<string, number>>((acc, item) => {
    const k = key(item);
    acc[k] = (acc[k] ?? 0) + 1;
    return acc;
  }, {});

describe("field catalogue", () => {
  it("holds 98 unique fields with the counts of each kind, section and flag", () => {
    expect(fieldCatalogue).toHaveLength(98);
    expect(fieldIds.size).toBe(98);
    expect(coreFields).toHaveLength(29);
    expect(personFields).toHaveLength(68);
    expect(countBy(fieldCatalogue, (f) => f.kind)).toEqual({
      text: 36,
      select: 28,
      money: 17,
      date: 5,
      phone: 4,
      email: 1,
      number: 3,
      textarea: 4,
    });
    expect(countBy(fieldCatalogue, (f) => f.section)).toEqual({
      ПАСПОРТ: 10,
      ПРОЖИВАНИЕ: 11,
      КОНТАКТЫ: 7,
      ДОКУМЕНТЫ: 2,
      "РАБОТА И ДОХОД": 28,
      КРЕДИТ: 24,
      СЕМЬЯ: 13,
      ПРОЧЕЕ: 3,
    });
    expect(fieldCatalogue.filter((f) => f.defaultValue !== undefined)).toHaveLength(9);
    expect(fieldCatalogue.filter((f) => f.hint !== undefined)).toHaveLength(10);
    expect(fieldSections).toEqual([
      "ПАСПОРТ",
      "ПРОЖИВАНИЕ",
      "КОНТАКТЫ",
      "ДОКУМЕНТЫ",
      "РАБОТА И ДОХОД",
      "КРЕДИТ",
      "СЕМЬЯ",
    ]);
  });

  it("keeps the structural rules that readers rely on", () => {
    for (const f of fieldCatalogue) {
      expect(f.id).toMatch(/^[a-z]+(_[a-z]+)*$/);
      expect(f.kind === "select", f.id).toBe(Array.isArray(f.options) && f.options.length > 0);
      if (f.core) {
        expect(f.block, f.id).toBeUndefined();
        expect(f.scope === "person", f.id).toBe(f.section !== "КРЕДИТ");
      }
      if (f.defaultValue !== undefined) expect(f.core, f.id).toBe(true);
    }
    expect(fieldCatalogue.filter((f) => !f.core && !f.block).map((f) => f.id)).toEqual([
      "full_name",
    ]);
    expect(fieldCatalogue.filter((f) => f.core && f.section === "КРЕДИТ")).toHaveLength(7);
  });

  it("puts each block's fields in one section with the block's field count", () => {
    const expected: [string, string, number][] = [
      ["passport_extra", "ПАСПОРТ", 5],
      ["address_extra", "ПРОЖИВАНИЕ", 7],
      ["contacts_extra", "КОНТАКТЫ", 5],
      ["family_extra", "СЕМЬЯ", 8],
      ["education_extra", "СЕМЬЯ", 1],
      ["employment_extra", "РАБОТА И ДОХОД", 8],
      ["second_job", "РАБОТА И ДОХОД", 3],
      ["income_extra", "РАБОТА И ДОХОД", 11],
      ["credit_extra", "КРЕДИТ", 16],
      ["refinance", "КРЕДИТ", 1],
      ["assets", "ПРОЧЕЕ", 1],
      ["misc", "ПРОЧЕЕ", 2],
    ];
    expect(fieldBlocks.map((b) => b.id)).toEqual(expected.map(([id]) => id));
    for (const [id, section, count] of expected) {
      const fields = fieldsOfBlock(id);
      expect(fields, id).toHaveLength(count);
      expect(new Set(fields.map((f) => f.section)), id).toEqual(new Set([section]));
    }
    expect(fieldBlocks[8]).toEqual({
      id: "credit_extra",
      title: "Кредит — подробности",
      hint: "программа, сумма займа, страховки, способ возврата",
    });
  });

  it("gives exact rows of every kind in catalogue order", () => {
    expect(fieldCatalogue[0]).toEqual({
      id: "full_name",
      label: "ФИО",
      section: "ПАСПОРТ",
      scope: "person",
      kind: "text",
      hint: "фамилия имя отчество",
    });
    expect(fieldById("passport_issue_date")).toEqual({
      id: "passport_issue_date",
      label: "Дата выдачи",
      section: "ПАСПОРТ",
      scope: "person",
      core: true,
      kind: "date",
      defaultValue: "12.03.2015",
    });
    expect(fieldById("income")).toEqual({
      id: "income",
      label: "Средний доход",
      section: "РАБОТА И ДОХОД",
      scope: "person",
      core: true,
      kind: "money",
      defaultValue: "98 700 ₽/мес — расчёт из 2-НДФЛ",
    });
    expect(fieldById("contact_person_phone")).toEqual({
      id: "contact_person_phone",
      label: "Телефон контактного лица",
      section: "КОНТАКТЫ",
      block: "contacts_extra",
      kind: "phone",
    });
    expect(fieldById("email")).toMatchObject({
      kind: "email",
      core: true,
      scope: "person",
      section: "КОНТАКТЫ",
    });
    expect(fieldById("credit_term")).toEqual({
      id: "credit_term",
      label: "Срок кредита, мес.",
      section: "КРЕДИТ",
      core: true,
      kind: "number",
      defaultValue: "240",
    });
    expect(fieldById("property_type")?.options).toEqual([
      "Квартира",
      "Апартаменты",
      "Комната",
      "Таунхаус",
      "Жилой дом",
      "Жилой блок и земельный участок",
      "Земельный участок",
      "Машиноместо",
      "Кладовая",
      "Нежилое помещение",
      "Иное",
    ]);
    expect(fieldById("marital_status")?.options?.[5]).toBe("Состою в повторном браке");
    expect(fieldById("currency")?.options).toEqual(["RUB"]);
    expect(fieldById("refinance_details")).toEqual({
      id: "refinance_details",
      label: "Кредиты к рефинансированию/погашению",
      section: "КРЕДИТ",
      block: "refinance",
      kind: "textarea",
      hint: "банк, дата выдачи, сумма, остаток — по одной строке на кредит",
    });
    expect(fieldCatalogue[97]).toEqual({
      id: "assets",
      label: "Активы (имущество)",
      section: "ПРОЧЕЕ",
      block: "assets",
      kind: "textarea",
      hint: "квартира, участок, авто… по одной строке",
    });
    expect(coreFields.map((f) => f.id).slice(0, 4)).toEqual([
      "passport_series",
      "passport_code",
      "passport_issue_date",
      "birth_place",
    ]);
  });

  it("answers lookups of ids that are not fields or blocks with nothing", () => {
    for (const id of ["client.name", "client.phone", "client.object", "", "refinance"]) {
      expect(fieldById(id), id).toBeUndefined();
    }
    for (const id of ["ПАСПОРТ", "", "full_name"]) expect(fieldsOfBlock(id), id).toEqual([]);
  });
});
