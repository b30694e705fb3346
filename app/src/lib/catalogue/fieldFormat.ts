// How a typed or recognised value of a card field is brought into its usual form: document
// numbers grouped as printed on the document, amounts grouped in thousands, dates with points,
// phone numbers with a blank and dashes. A text that does not look like such a value is left as
// it is, so nothing the broker wrote on purpose is ever rewritten.
//
// The passport's numbers are the one form both sides write: the core's recognition gives the
// series and number as "4518 123456" and the department code as "770-001"
// (core/src/ocr/passport_numbers.h); the rules here take those forms into the card's and tell when
// two texts name one passport. The cases of core/tests/ocr/passport_numbers.json, read by the
// tests of both sides, hold the two together.
import { groupNationalDigits, nationalNumber, phoneDigits } from "@/lib/format/phone";
import { unicodeSpaceClass } from "@/lib/format/unicodeSpace";
import { fieldById } from "./fieldCatalogue";

/** True when the text holds nothing but digits, white space and the given extra characters. */
function madeOf(text: string, extra = ""): boolean {
  return new RegExp(`^[0-9${unicodeSpaceClass}${extra}]*$`).test(text);
}

/** The digits grouped in threes from the right with a blank: "1234567" → "1 234 567". */
export function groupThousands(digits: string): string {
  // Cut in one pass: a pattern that looks ahead to the end from every digit costs the square of
  // the number's length.
  const first = digits.length % 3 || 3;
  const groups = [digits.slice(0, first)];
  for (let at = first; at < digits.length; at += 3) groups.push(digits.slice(at, at + 3));
  return groups.join(" ");
}

/** An amount typed as digits alone, more than three of them, grouped in thousands. */
function formatAmount(text: string): string | undefined {
  const trimmed = text.trim();
  return /^\d{4,}$/.test(trimmed) ? groupThousands(trimmed) : undefined;
}

/**
 * A passport's series and number as the passport prints them, "45 18" and "123456", from a text
 * of ten digits and white space (the recognition's "4518 123456" among them); undefined for any
 * other text.
 */
export function passportSeriesAndNumber(
  text: string,
): { series: string; number: string } | undefined {
  const d = phoneDigits(text);
  if (d.length !== 10 || !madeOf(text)) return undefined;
  return { series: `${d.slice(0, 2)} ${d.slice(2, 4)}`, number: d.slice(4) };
}

/**
 * True when two texts of a passport's series and number name one passport: the same digits however
 * they are grouped, as the card keeps them ("45 01 445566") or as a recognised page gives them
 * ("4501 445566").
 */
export function samePassportNumber(a: string, b: string): boolean {
  const digits = phoneDigits(a);
  return digits !== "" && digits === phoneDigits(b);
}

/** A rule for one field id or one kind: the formatted text, or undefined to keep the text. */
type Rule = (text: string, digits: string) => string | undefined;

const byFieldId: Readonly<Record<string, Rule>> = {
  passport_series: (text) => {
    const passport = passportSeriesAndNumber(text);
    return passport && `${passport.series} ${passport.number}`;
  },
  passport_code: (text, d) =>
    d.length === 6 && madeOf(text, "-") ? `${d.slice(0, 3)}-${d.slice(3)}` : undefined,
  snils: (text, d) =>
    d.length === 11 && madeOf(text, "-")
      ? `${d.slice(0, 3)}-${d.slice(3, 6)}-${d.slice(6, 9)} ${d.slice(9)}`
      : undefined,
  inn: (text, d) => ((d.length === 10 || d.length === 12) && madeOf(text) ? d : undefined),
  income: (text) => formatAmount(text),
};

const byKind: Readonly<Record<string, Rule>> = {
  date: (text, d) => {
    if (d.length !== 8 || !madeOf(text, ".")) return undefined;
    const day = Number(d.slice(0, 2));
    const month = Number(d.slice(2, 4));
    if (day < 1 || day > 31 || month < 1 || month > 12) return undefined;
    return `${d.slice(0, 2)}.${d.slice(2, 4)}.${d.slice(4)}`;
  },
  money: (text) => formatAmount(text),
  // Ten digits that are a national number by the phone rule; with a "+" they are an international
  // one cut short, and with 89 before them a mobile one, which grouping would pass off as whole.
  phone: (text, d) =>
    d.length === 10 && madeOf(text, "()\\-") && nationalNumber(text) === d
      ? groupNationalDigits(d)
      : undefined,
  number: (text, d) => (d.length > 0 && madeOf(text) ? d : undefined),
};

/**
 * The usual form of a value of the field: the field's own rule first, else its kind's rule;
 * a text that fails the rule's condition, or a field without a rule, is returned unchanged.
 */
export function formatFieldValue(fieldId: string, text: string): string {
  const rule = byFieldId[fieldId] ?? byKind[fieldById(fieldId)?.kind ?? "text"];
  return rule?.(text, phoneDigits(text)) ?? text;
}
