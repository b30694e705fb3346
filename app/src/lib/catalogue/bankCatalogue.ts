// The bank catalogue: every bank the program knows, in display order. Each bank lives in a
// folder of its own, banks/<id>/: its record in bank.ts and, when the program carries a pack of
// the bank's form, that pack beside it in pack.json. The catalogue is what the folders hold:
// adding a bank is adding its folder, and no list elsewhere names the banks.
import type { BankInfo, BankRecord } from "./bankRecord";

const records = import.meta.glob<BankRecord>("./banks/*/bank.ts", {
  eager: true,
  import: "default",
});

/** The id of the bank whose folder holds `path` (a path of the form "./banks/<id>/<file>"). */
export function bankFolderOf(path: string): string {
  return path.split("/").at(-2) ?? "";
}

/** Every bank of the catalogue, by ascending place (and by id where two places are equal). */
export const bankCatalogue: readonly BankInfo[] = Object.entries(records)
  .map(([path, record]) => ({ id: bankFolderOf(path), record }))
  .sort((a, b) => a.record.place - b.record.place || a.id.localeCompare(b.id))
  .map(({ id, record }) => {
    const { place: _place, ...row } = record;
    return { id, ...row };
  });

/** The catalogue's bank with this id, or undefined. */
export function findBank(id: string): BankInfo | undefined {
  return bankCatalogue.find((bank) => bank.id === id);
}

/** The catalogue name of a bank, else the id itself. */
export function bankDisplayName(bankId: string): string {
  return findBank(bankId)?.name ?? bankId;
}

/**
 * The bank a client card shows first: the one whose record says `cardDefault` (the catalogue's
 * tests hold that exactly one does; the first bank stands in should none).
 */
export const cardDefaultBank: BankInfo =
  bankCatalogue.find((bank) => bank.cardDefault) ?? bankCatalogue[0];
