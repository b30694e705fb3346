import { describe, expect, it } from "vitest";

import { updatedLabel } from "./updatedLabel";

const now = new Date(2025, 5, 10, 12, 0, 0).getTime();
const minute = 60_000;

describe("the label of when a card last changed", () => {
  it.each([
    ["a moment ago", now - 20_000, "только что"],
    ["a moment in the future (another clock)", now + 5 * minute, "только что"],
    ["one minute ago", now - minute, "1 минуту назад"],
    ["three minutes ago", now - 3 * minute, "3 минуты назад"],
    ["21 minutes ago", now - 21 * minute, "21 минуту назад"],
    ["59 minutes ago", now - 59 * minute, "59 минут назад"],
    ["one hour ago", now - 60 * minute, "1 час назад"],
    ["two hours ago", now - 150 * minute, "2 часа назад"],
    ["23 hours ago", now - 23 * 60 * minute, "23 часа назад"],
    ["a day ago", now - 24 * 60 * minute, "09.06.2025"],
    ["last year", new Date(2024, 11, 31, 23, 59).getTime(), "31.12.2024"],
  ])("%s", (_, ts, label) => {
    expect(updatedLabel(ts, now)).toBe(label);
  });

  it("says nothing for a time that is no number", () => {
    expect(updatedLabel(Number.NaN, now)).toBe("");
  });
});
