import { describe, expect, it } from "vitest";
import { addMonths, formatDateRu, todayKey } from "./dates";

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
});
