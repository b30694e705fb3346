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
  // One number however it is written: what the card stores, whether the card shows it and the
  // sms link it dials. Ten digits are the national number as typed; only eleven lose the first.
  it.each<[string, string, string | undefined]>([
    // ten digits that begin with 8: area codes, not a trunk prefix
    ["812 123 45 67", "+7 812 123-45-67", "sms:+78121234567"],
    ["(812) 123-45-67", "+7 812 123-45-67", "sms:+78121234567"],
    ["861 234 56 78", "+7 861 234-56-78", "sms:+78612345678"],
    ["800 555 35 35", "+7 800 555-35-35", "sms:+78005553535"],
    ["8121234567", "+7 812 123-45-67", "sms:+78121234567"],
    // ten digits that begin with 7 or 9
    ["912 000 11 22", "+7 912 000-11-22", "sms:+79120001122"],
    ["701 123 45 67", "+7 701 123-45-67", "sms:+77011234567"],
    // eleven digits: the trunk 8 or the country code 7 goes
    ["8 (912) 000-11-22", "+7 912 000-11-22", "sms:+79120001122"],
    ["8 812 123 45 67", "+7 812 123-45-67", "sms:+78121234567"],
    ["7 912 000 11 22", "+7 912 000-11-22", "sms:+79120001122"],
    ["78121234567", "+7 812 123-45-67", "sms:+78121234567"],
    // written with "+": only "+7" and ten digits is a Russian number
    ["+7 912 000 11 22", "+7 912 000-11-22", "sms:+79120001122"],
    ["+7 (812) 123-45-67", "+7 812 123-45-67", "sms:+78121234567"],
    ["+7 912 000-11-22", "+7 912 000-11-22", "sms:+79120001122"],
    ["+7 912 000 11 2", "+7 912 000 11 2", undefined],
    ["+8 912 000 11 22", "+8 912 000 11 22", undefined],
    ["+44 20 7946 0958 12", "+44 20 7946 0958 12", undefined],
    // no whole number
    ["6 912 000 11 22", "6 912 000 11 22", undefined],
    ["912 000 11 2", "912 000 11 2", undefined],
    // ten digits that begin with 89: the trunk 8 and a mobile number one digit short
    ["8 912 000 11 2", "8 912 000 11 2", undefined],
    ["8912000112", "8912000112", undefined],
    ["(891) 200-01-12", "(891) 200-01-12", undefined],
    ["  12345 ", "12345", undefined],
    ["", "", undefined],
  ])("%j is stored as %j and dials %j", (typed, stored, link) => {
    expect(formatPhone(typed)).toBe(stored);
    expect(isValidPhone(typed)).toBe(link !== undefined);
    expect(smsLink(typed)).toBe(link ?? null);
    // The stored form reads as the same number again.
    expect([formatPhone(stored), smsLink(stored)]).toEqual([stored, link ?? null]);
  });

  // The sms link opens the one number the text writes, or nothing: an extension is dialled after
  // the call is answered and a note names whom the number reaches, so both are left out; a second
  // number, or a word before the number, leaves no number the program may guess.
  it.each<[string, string | null]>([
    ["+7 (812) 123-45-67 доб. 12", "sms:+78121234567"],
    ["8 812 123 45 67, доб 12", "sms:+78121234567"],
    ["812 123 45 67 добавочный 1234", "sms:+78121234567"],
    ["+7 912 000-11-22 вн. 5", "sms:+79120001122"],
    ["+7 912 000-11-22 ext. 5", "sms:+79120001122"],
    ["+7 912 000-11-22 EXT 5", "sms:+79120001122"],
    // a note after the number, after an extension too
    ["8 916 123-45-67 Ирина", "sms:+79161234567"],
    ["+7 (912) 000-11-22, рабочий", "sms:+79120001122"],
    ["912 000 11 22 (Ирина, после 18:00)", null],
    ["912 000 11 22 (Ирина, вечером)", "sms:+79120001122"],
    ["+7 912 000-11-22 доб.", "sms:+79120001122"],
    ["+7 912 000-11-22 доб. 12 Иван", "sms:+79120001122"],
    ["+7 912 000-11-22Ирина", "sms:+79120001122"],
    // an extension or a note after no whole number leaves no number
    ["+8 812 123 45 67 доб. 12", null],
    ["812 123 45 доб. 67", null],
    ["+8 812 123 45 67", null],
    ["+7 (812) 123-45-67 12", null],
    ["912 000 11 2 Иван", null],
    ["8 912 000 11 2 Иван", null],
    ["тел. +7 912 000-11-22", null],
    ["Ирина 8 916 123-45-67", null],
    // two numbers, however the second is written
    ["+7 912 000-11-22 / +7 912 000-11-33", null],
    ["+7 912 000-11-22, +7 912 000-11-33", null],
    ["+7 912 000-11-22 8 912 000-11-33", null],
    ["8 916 123-45-67 Ирина, 8 916 123-45-68 Олег", null],
    ["+7 912 000-11-22 доб. 12, +7 912 000-11-33", null],
    ["+7 912 000-11-22 доб. 12 доб. 13", null],
    ["телефон не указан", null],
    [" ".repeat(1000), null],
  ])("%j dials %j", (typed, link) => {
    expect(smsLink(typed)).toBe(link);
  });

  it("reads only ASCII digits", () => {
    expect(phoneDigits("тел. +7 (912) 000-11-22 доб. 5")).toBe("791200011225");
  });

  it.each([
    // a number still being typed: ten digits that begin with 7 or 8 may get an eleventh; left
    // so, ten that begin with 89 are a mobile number one digit short and stay as typed
    ["8 900 123 45 6", "8 900 123 45 6", "8 900 123 45 6"],
    ["812 123 45 67", "812 123 45 67", "+7 812 123-45-67"],
    ["7 912 000 11 2", "7 912 000 11 2", "+7 791 200-01-12"],
    // "+7" and nine digits is a number cut short at any moment
    ["+7 900 123-45-6", "+7 900 123-45-6", "+7 900 123-45-6"],
    ["+7 812 123 45 6", "+7 812 123 45 6", "+7 812 123 45 6"],
    // a whole number is brought to form at once; one in form keeps the blank typed after it
    ["912 000 11 22", "+7 912 000-11-22", "+7 912 000-11-22"],
    ["8 812 123 45 67", "+7 812 123-45-67", "+7 812 123-45-67"],
    ["+7 912 000-11-22 ", "+7 912 000-11-22 ", "+7 912 000-11-22"],
    ["912 000", "912 000", "912 000"],
  ])("typing %j shows %j, leaving the field stores %j", (typed, shown, left) => {
    expect(phoneWhileTyping(typed)).toBe(shown);
    expect(formatTypedPhone(typed)).toBe(left);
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
