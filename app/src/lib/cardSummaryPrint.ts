// Printing the card summary from the card page: one document, the filled fields of the card and
// its participants, printed through the program's printer.
import type { ClientCard } from "./clientCard";

/** Prints the card's summary; rejects with the failure's text. */
export function printCardSummary(card: ClientCard): Promise<void> {
  void card;
  return Promise.reject("печать сводки ещё не подключена");
}
