import { describe, expect, it } from "vitest";
import {
  formatPhone,
  formatTypedPhone,
  isValidPhone,
  phoneDigits,
  phoneWhileTyping,
  smsLink,
} from "./phone";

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

  it.each([
    ["8 (912) 000-11-22", "+7 912 000-11-22"],
    [" +7 912 0001122 ", "+7 912 000-11-22"],
    ["12345", "12345"],
    ["+7 (912) 000-00-00 доб. 123", "+7 (912) 000-00-00 доб. 123"],
    ["8 912 000 11 22 Иван", "8 912 000 11 22 Иван"],
    ["912 000 11 22, рабочий ", "912 000 11 22, рабочий"],
  ])("formats only a text made of phone characters: %j gives %j", (typed, kept) => {
    expect(formatTypedPhone(typed)).toBe(kept);
    // While typing, such a text is never touched either.
    if (!/^[\d\s+()-]*$/.test(typed)) expect(phoneWhileTyping(typed)).toBe(typed);
  });
});
