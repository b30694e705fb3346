import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addMonths, clockTime, formatDateRu, formatDayTimeRu, todayKey } from "./dates";

describe("dates", () => {
  it("writes the local calendar date with zero padding", () => {
    expect(todayKey(new Date(2025, 0, 5, 23, 59))).toBe("2025-01-05");
    expect(todayKey(new Date(2025, 11, 31, 0, 0))).toBe("2025-12-31");
  });

  it.each([
    [1, "2025-01-31", "2025-02-28"],
    [1, "2024-01-31", "2024-02-29"],
    [11, "2025-03-15", "2026-02-15"],
    [7, "2025-07-31", "2026-02-28"],
    [12, "2024-02-29", "2025-02-28"],
    [1, "2025-12-15", "2026-01-15"],
    [-1, "2025-03-31", "2025-02-28"],
  ])("addMonths(%i, %s) = %s", (n, from, expected) => {
    expect(addMonths(n, from)).toBe(expected);
  });

  it.each([
    ["2025-07-01", "01.07.2025"],
    ["2025-7-1", "2025-7-1"],
    ["", ""],
    ["01.07.2025", "01.07.2025"],
  ])("formatDateRu(%j) = %j", (input, expected) => {
    expect(formatDateRu(input)).toBe(expected);
  });

  it.each([
    [new Date(2025, 2, 5, 14, 7, 59), "05.03, 14:07"],
    [new Date(2026, 11, 14, 0, 0).getTime(), "14.12, 00:00"],
    [new Date(2025, 0, 1, 9, 5), "01.01, 09:05"],
    [Number.NaN, ""],
    [1e300, ""],
  ])("formatDayTimeRu(%s) = %j", (moment, expected) => {
    expect(formatDayTimeRu(moment)).toBe(expected);
  });

  it("writes a clock time with or without its seconds", () => {
    const moment = new Date(2025, 5, 10, 7, 3, 9);
    expect(clockTime(moment)).toBe("07:03");
    expect(clockTime(moment, true)).toBe("07:03:09");
  });
});

// The web view's language is whatever the machine was started with; nothing the page shows may
// follow it. Intl and the Date methods below take their default locale from it, so they are pointed
// at a locale that writes dates the other way round for the length of each case.
describe("dates under a machine of another language", () => {
  const originalDateTimeFormat = Intl.DateTimeFormat;
  const originalToLocale = {
    toLocaleString: Date.prototype.toLocaleString,
    toLocaleDateString: Date.prototype.toLocaleDateString,
    toLocaleTimeString: Date.prototype.toLocaleTimeString,
  };

  beforeEach(() => {
    const american = (locales?: Intl.LocalesArgument, options?: Intl.DateTimeFormatOptions) =>
      new originalDateTimeFormat(locales ?? "en-US", options);
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(
      american as unknown as typeof Intl.DateTimeFormat,
    );
    for (const name of Object.keys(originalToLocale) as (keyof typeof originalToLocale)[]) {
      const original = originalToLocale[name];
      vi.spyOn(Date.prototype, name).mockImplementation(function (
        this: Date,
        locales?: Intl.LocalesArgument,
        options?: Intl.DateTimeFormatOptions,
      ) {
        return original.call(this, locales ?? "en-US", options);
      });
    }
  });
  afterEach(() => vi.restoreAllMocks());

  it("still shows every date and time the Russian way", () => {
    const moment = new Date(2026, 11, 14, 16, 45, 30);
    expect(new Date(2026, 11, 14).toLocaleDateString()).toBe("12/14/2026"); // the trap is set
    expect(formatDateRu(todayKey(moment))).toBe("14.12.2026");
    expect(formatDayTimeRu(moment)).toBe("14.12, 16:45");
    expect(clockTime(moment, true)).toBe("16:45:30");
  });
});
