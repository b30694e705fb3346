import { describe, expect, it } from "vitest";
import { formatPhone, isValidPhone, phoneDigits, phoneWhileTyping, smsLink } from "./phone";

describe("phone helpers", () => {
  it.each([
    ["8 (912) 000-11-22", "+7 912 000-11-22"],
    ["+7 912 000 11 22", "+7 912 000-11-22"],
    ["912 000 11 22", "+7 912 000-11-22"],
    ["812 123 45 67", "+7 712 123-45-67"],
    ["  12345 ", "12345"],
    ["", ""],
    ["+44 20 7946 0958 12", "+44 20 7946 0958 12"],
  ])("formatPhone(%j) = %j", (input, expected) => {
    expect(formatPhone(input)).toBe(expected);
  });

  it.each([
    ["8 912 000 11 22", true],
    ["7 912 000 11 22", true],
    ["912 000 11 22", true],
    ["6 912 000 11 22", false],
    ["912 000 11 2", false],
    ["", false],
  ])("isValidPhone(%j) = %j", (input, expected) => {
    expect(isValidPhone(input)).toBe(expected);
  });

  it("builds one sms link for every way of writing the same number", () => {
    for (const input of ["+7 912 000-11-22", "912 000 11 22", "8 912 000 11 22"]) {
      expect(smsLink(input)).toBe("sms:+79120001122");
    }
    expect(phoneDigits("тел. +7 (912) 000-11-22 доб. 5")).toBe("791200011225");
  });

  it("leaves ten digits that begin with 7 or 8 alone while they are typed", () => {
    expect(phoneWhileTyping("8 900 123 45 6")).toBe("8 900 123 45 6");
    expect(phoneWhileTyping("+7 900 123-45-6")).toBe("+7 900 123-45-6");
    expect(phoneWhileTyping("912 000 11 22")).toBe("+7 912 000-11-22");
  });
});
