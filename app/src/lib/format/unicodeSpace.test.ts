import { describe, expect, it } from "vitest";
import { withoutLeading, withoutTrailing } from "./textEdges";
import { trimUnicodeSpace, unicodeSpaceClass } from "./unicodeSpace";

describe("text edges", () => {
  // The core's set of blanks: U+0085 is one, the byte-order mark U+FEFF is not; what stands
  // between the ends is kept whole, a long inner run of blanks too.
  const inner = `185${" ".repeat(100_000)}x`;
  it.each([
    ["\u3000\u00a0 185 000\u2009₽\u0085\n", "185 000\u2009₽"],
    ["\ufeff1.0 ", "\ufeff1.0"],
    [" \t\r\n\v\f", ""],
    ["", ""],
    [inner, inner],
  ])("trims %j to %j", (text, trimmed) => {
    expect(trimUnicodeSpace(text)).toBe(trimmed);
  });

  it("names in its pattern class the blanks it trims", () => {
    const blank = new RegExp(`^[${unicodeSpaceClass}]$`);
    for (const code of [0x09, 0x0d, 0x20, 0x85, 0xa0, 0x1680, 0x2000, 0x200a, 0x202f, 0x3000])
      expect(blank.test(String.fromCharCode(code)), code.toString(16)).toBe(true);
    for (const text of ["\ufeff", "\u200b", "_", "x"]) expect(blank.test(text)).toBe(false);
  });

  it.each([
    ["https://host//", "/", "https://host", "https://host//"],
    ["__a__", "_", "__a", "a__"],
    ["100", "0", "1", "100"],
    ["///", "/", "", ""],
  ])("cuts %j's ends of %j", (text, chars, withoutEnd, withoutStart) => {
    expect(withoutTrailing(text, chars)).toBe(withoutEnd);
    expect(withoutLeading(text, chars)).toBe(withoutStart);
  });
});
