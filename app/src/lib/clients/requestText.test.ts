import { describe, expect, it } from "vitest";

import { requestMailLink, requestText } from "./requestText";

describe("requestText", () => {
  it("lists what is missing and greets the client by the first name", () => {
    expect(requestText("Лебедев Павел Ильич", "ВБРР", ["ИНН", "СНИЛС"])).toBe(
      "Здравствуйте, Павел! Готовлю заявку в банк «ВБРР». Не хватает:\n— ИНН\n— СНИЛС\n\n" +
        "Пришлите, пожалуйста, фото или сканы сюда.",
    );
  });

  it.each([
    ["Д'Артаньян", "Д'Артаньян"],
    ["", ""],
  ])("uses a one-word name %j whole", (name, greeting) => {
    expect(requestText(name, "ПСБ", ["ИНН"])).toMatch(new RegExp(`^Здравствуйте, ${greeting}!`));
  });

  it("is empty when nothing is missing", () => {
    expect(requestText("Иванов Иван", "ПСБ", [])).toBe("");
  });
});

describe("requestMailLink", () => {
  it("percent-encodes every reserved character, apostrophes and parentheses included", () => {
    const text = requestText("Д'Артаньян", "Банк (тест)!*", ["ИНН"]);
    const link = requestMailLink(text);
    expect(link.startsWith("mailto:?subject=")).toBe(true);
    // The link check of the opener refuses blanks, quotes, apostrophes, angle brackets and
    // backslashes anywhere in a mail link.
    expect(link).not.toMatch(/[\s"'<>\\()!*]/);
    expect(link).toContain("%27");
    const query = new URLSearchParams(link.slice("mailto:?".length));
    expect(query.get("subject")).toBe("Документы для ипотеки");
    expect(query.get("body")).toBe(text);
  });
});
