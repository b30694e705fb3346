import { describe, expect, it } from "vitest";

import { fileExtension, translitName } from "./fileNames";

describe("file names", () => {
  it.each([
    ["скан паспорта.PDF", "pdf"],
    ["archive.tar.GZ", "gz"],
    // A name without a point is all extension; one that ends in a point has the empty one.
    ["LOG", "log"],
    ["заметка.", ""],
    [".bashrc", "bashrc"],
  ])("the extension of %s is %j", (name, extension) => {
    expect(fileExtension(name)).toBe(extension);
  });

  it.each([
    ["Анкета заёмщика (полная)", "Anketa_zaemschika_polnaya_"],
    ["Дом.РФ", "Dom_RF"],
    ["Жук Щука Ъ", "Zhuk_Schuka_"],
    ["ёлка Ё", "elka_E"],
  ])("translitName(%s) is %s", (text, name) => {
    expect(translitName(text)).toBe(name);
  });
});
