// Banks of the catalogue picked by what they are, so that a test names the kind of bank it needs
// rather than an id, or a count, that a new bank or a changed one would make wrong.
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";

/** The first bank of the catalogue that `fits`; fails, naming `what`, when none does. */
export function aBank(what: string, fits: (bank: BankInfo) => boolean): BankInfo {
  const bank = bankCatalogue.find(fits);
  if (!bank) throw new Error(`the catalogue has no ${what}`);
  return bank;
}
