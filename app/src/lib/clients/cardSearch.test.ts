import { describe, expect, it } from "vitest";

import { cardMatcher } from "./cardSearch";

const cards = [
  { name: "Ёлкин Пётр", phone: "+7 999 123-45-67" },
  { name: "Семенова Алёна", phone: "+7 912 000-11-22" },
  { name: "Ким Олег", phone: "8 (495) 812-00-00" },
  { name: "Без телефона", phone: "телефон не указан" },
];

const found = (query: string) => cards.filter(cardMatcher(query)).map((card) => card.name);

describe("card search", () => {
  it.each<[string, string, string[]]>([
    ["an empty query", "", cards.map((c) => c.name)],
    ["a part of a name in any case", "ким", ["Ким Олег"]],
    ["е for ё in a name", "елкин", ["Ёлкин Пётр"]],
    ["ё for е in a name", "Семёнова", ["Семенова Алёна"]],
    ["ё in both", "алёна", ["Семенова Алёна"]],
    ["digits inside a number", "123-45", ["Ёлкин Пётр"]],
    ["a number begun with the trunk prefix 8", "8 (999) 123", ["Ёлкин Пётр"]],
    ["a number begun with +7", "+7 999", ["Ёлкин Пётр"]],
    ["+7 against a number stored with 8", "+7 495 812", ["Ким Олег"]],
    ["8 against a number stored with +7", "8912000", ["Семенова Алёна"]],
    ["digits found in no number", "777", []],
    ["an area code in brackets, not a trunk prefix", "(812)", ["Ким Олег"]],
  ])("finds by %s", (_, query, expected) => {
    expect(found(query)).toEqual(expected);
  });
});
