// Searching and ordering client cards, shared by the board and the client table.
import { phoneDigits } from "./phone";

/** What the search reads of a card. */
export interface SearchableCard {
  name: string;
  phone: string;
}

/**
 * The test of one search text, prepared once per search: a card passes when its lower-cased name
 * contains the lower-cased text or, when the text holds a digit, when its phone's digits contain
 * the text's digits. An empty text passes every card.
 */
export function cardMatcher(search: string): (card: SearchableCard) => boolean {
  const text = search.toLowerCase();
  if (text === "") return () => true;
  const digits = phoneDigits(search);
  return (card) =>
    String(card.name ?? "")
      .toLowerCase()
      .includes(text) ||
    (digits !== "" && phoneDigits(String(card.phone ?? "")).includes(digits));
}

const russian = new Intl.Collator("ru");

/** Compares two names by Russian collation. */
export function compareNames(a: string, b: string): number {
  return russian.compare(a, b);
}
