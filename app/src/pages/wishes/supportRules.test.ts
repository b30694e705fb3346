import { afterEach, describe, expect, it, vi } from "vitest";

import {
  checkAttachments,
  findPersonalData,
  formatAppealTime,
  formatFileSize,
  personalDataNoticeMs,
  readAppeals,
  wishTopicBadge,
} from "./supportRules";

const mib = 1_048_576;
const file = (name: string, content: string | number, type = "") =>
  new File([typeof content === "number" ? new Uint8Array(content) : content], name, { type });

afterEach(() => vi.unstubAllGlobals());

describe("findPersonalData", () => {
  it.each([
    ["a phone written as 8 (code) and hyphens", "звоните 8 (912) 000-11-22 вечером", ["телефон"]],
    ["a mobile number as eleven digits from 7", "client=79120001122", ["телефон"]],
    ["a phone from +7 with blanks", "+7 912 000 11 22", ["телефон"]],
    ["a millisecond time stamp (no boundaries on phones)", "ts=1741183620000", ["телефон"]],
    ["twelve digits without 7 or 8", "ИНН 123456123456", ["ИНН"]],
    ["four digits, a space and six", "паспорт 4510 123456", ["серия и номер паспорта"]],
    ["a SNILS", "112-233-445 95", ["СНИЛС"]],
    ["an e-mail address", "пишите ivan.petrov+bank@mail-box.ru", ["email"]],
    ["a phone and an e-mail, phone first", "a@b.ru или 8-912-000-11-22", ["телефон", "email"]],
    ["log lines with dates and times", "2024-05-03 14:07:55 started\n2024-05-03 14:08:01 ok", []],
    ["a plain question", "Как распечатать пакет для Сбера?", []],
    ["an address after a long word", `${"a".repeat(100_000)}.b+c@mail.ru`, ["email"]],
    ["a long word and no address", `${"a.".repeat(100_000)} @ mail.ru`, []],
  ])("%s", (_, text, labels) => {
    expect(findPersonalData(text)).toEqual(labels);
  });
});

describe("formatFileSize", () => {
  it.each([
    [1, "1 КБ"],
    [0, "1 КБ"],
    [1536, "2 КБ"],
    [524_288, "512 КБ"],
    [mib - 1, "1024 КБ"],
    [mib, "1.0 МБ"],
    [1_572_864, "1.5 МБ"],
    [10 * mib, "10.0 МБ"],
  ])("%i bytes are %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe("formatAppealTime and topic badges", () => {
  it("shows the local day, month, hour and minute, and nothing for a moment no date holds", () => {
    const local = new Date(2025, 2, 5, 14, 7, 59).getTime() / 1000;
    expect(formatAppealTime(local)).toBe("05.03, 14:07");
    expect(formatAppealTime(1e300)).toBe("");
  });

  it("gives each known topic its pill and any other topic grey", () => {
    expect(wishTopicBadge("Добавить банк")).toBe("badge-blue");
    expect(wishTopicBadge("Интерфейс")).toBe("badge-yellow");
    expect(wishTopicBadge("Условия и комиссии")).toBe("badge-green");
    expect(wishTopicBadge("toString")).toBe("badge-gray");
    expect(wishTopicBadge("Что-то новое")).toBe("badge-gray");
  });
});

describe("checkAttachments", () => {
  const png = () => file("shot.png", "png", "image/png");
  const refusal = async (held: File[], chosen: File[]) =>
    (await checkAttachments(held, chosen))?.title ?? null;

  it.each([
    [
      "four files at once",
      [],
      [png(), png(), png(), png()],
      "Можно прикрепить не больше 3 файлов.",
    ],
    [
      "two more while two are held",
      [png(), png()],
      [png(), png()],
      "Можно прикрепить не больше 3 файлов.",
    ],
    [
      "a PDF beside a valid PNG",
      [],
      [png(), file("notes.pdf", "x")],
      "Поддерживаются только PNG, JPG, TXT и LOG.",
    ],
    ["a name without a dot", [], [file("png", "x")], null],
    [
      "a name ending in a dot",
      [],
      [file("shot.", "x")],
      "Поддерживаются только PNG, JPG, TXT и LOG.",
    ],
    ["an upper-case extension with its type", [], [file("shot.PNG", "x", "image/png")], null],
    [
      "a PNG reported as JPEG",
      [],
      [file("shot.PNG", "x", "image/jpeg")],
      "Не удалось проверить тип файла «shot.PNG». Выбери PNG или JPG.",
    ],
    [
      "a JPEG reported as PNG",
      [],
      [file("photo.jpeg", "x", "image/png")],
      "Не удалось проверить тип файла «photo.jpeg». Выбери PNG или JPG.",
    ],
    ["a PNG without a type", [], [file("shot.png", "x")], null],
    ["a text file of any type", [], [file("notes.txt", "ok", "application/octet-stream")], null],
    ["an empty file", [], [file("empty.log", "")], "Файл «empty.log» пустой."],
    [
      "6 MiB and 4 MiB: exactly the limit",
      [file("a.png", 6 * mib)],
      [file("b.png", 4 * mib)],
      null,
    ],
    [
      "one byte above the limit",
      [file("a.png", 6 * mib), file("b.png", 4 * mib)],
      [file("c.png", 1)],
      "Общий размер вложений не должен превышать 10 МБ.",
    ],
    [
      "a log holding only dates and times",
      [],
      [file("app.log", "2024-05-03 14:07:55 started\n")],
      null,
    ],
  ])("%s", async (_, held, chosen, title) => {
    expect(await refusal(held, chosen)).toBe(title);
  });

  it("refuses a text file with personal data with its description, shown for 6 seconds", async () => {
    const log = file("app.log", "client phone 79120001122\n");
    expect(await checkAttachments([], [png(), log])).toEqual({
      title: "В текстовом файле найдены похожие на персональные данные номера.",
      description: "Удали данные клиента или замаскируй их перед отправкой.",
      duration: personalDataNoticeMs,
    });
  });

  it("refuses a text file that cannot be read", async () => {
    vi.stubGlobal(
      "FileReader",
      class {
        onerror: (() => void) | null = null;
        error = new Error("gone");
        readAsText() {
          setTimeout(() => this.onerror?.(), 0);
        }
      },
    );
    expect(await refusal([], [file("notes.txt", "x")])).toBe(
      "Не удалось прочитать файл «notes.txt».",
    );
  });
});

describe("readAppeals", () => {
  it.each([undefined, null, "nope", { items: [] }, 42])("refuses %j as a list", (items) => {
    expect(readAppeals(items)).toBeNull();
  });

  it("skips entries without an object or a finite time and keeps only fields of the shown types", () => {
    const items = [
      null,
      "text",
      [1, 2],
      { id: "no-time", text: "x" },
      { id: "text-time", created_at: "1700000000" },
      { id: "bad-time", created_at: Number.NaN },
      {
        id: 7,
        role: "bot",
        kind: "question",
        created_at: 1_700_000_000,
        text: { html: "<b>x</b>" },
        category: 5,
        region: "",
        attachments: [{ filename: "a.png", size: "big", status: 1 }, "junk", null],
      },
      { id: "ok", role: "user", kind: "wish", created_at: 1, text: "a\nb", category: "Другое" },
    ];
    expect(readAppeals(items)).toEqual([
      {
        id: "7",
        role: "bot",
        kind: "question",
        category: undefined,
        region: undefined,
        created_at: 1_700_000_000,
        text: "",
        attachments: [{ filename: "a.png", size: Number.NaN, status: "" }],
      },
      {
        id: "ok",
        role: "user",
        kind: "wish",
        category: "Другое",
        region: undefined,
        created_at: 1,
        text: "a\nb",
        attachments: undefined,
      },
    ]);
  });
});
