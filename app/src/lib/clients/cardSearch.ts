// Searching and ordering client cards, shared by the board and the client table.
import { nationalNumber, phoneDigits } from "@/lib/format/phone";

/** What the search reads of a card. */
export interface SearchableCard {
  name: string;
  phone: string;
}

/** A name or query as the search compares it: lower case, and "ё" read as "е" as most people type it. */
function foldedText(text: string): string {
  return String(text ?? "")
    .toLowerCase()
    .replace(/ё/g, "е");
}

/**
 * The digits of a query written as the start of a whole number ("+7 999", "8 (999) 123"), after
 * that prefix; empty when the query starts otherwise or holds nothing more.
 */
function digitsAfterTrunkPrefix(query: string, digits: string): string {
  return /^\s*(?:\+\s*7|7|8)/.test(query) ? digits.slice(1) : "";
}

/**
 * The test of one search text, prepared once per search. A card passes when its name contains the
 * text (letter case and "ё"/"е" aside) or, when the text holds a digit, when its phone's digits
 * contain the text's digits; a text that begins like a whole number with "+7" or "8" also finds
 * the numbers that begin so, however they are stored. An empty text passes every card.
 */
export function cardMatcher(search: string): (card: SearchableCard) => boolean {
  const text = foldedText(search);
  if (text === "") return () => true;
  const digits = phoneDigits(search);
  const numberStart = digitsAfterTrunkPrefix(search, digits);
  return (card) => {
    if (foldedText(card.name).includes(text)) return true;
    if (digits === "") return false;
    const stored = String(card.phone ?? "");
    const phone = phoneDigits(stored);
    return (
      phone.includes(digits) ||
      (numberStart !== "" && (nationalNumber(stored) ?? phone).startsWith(numberStart))
    );
  };
}

const russian = new Intl.Collator("ru");

/** Compares two names by Russian collation. */
export function compareNames(a: string, b: string): number {
  return russian.compare(a, b);
}
