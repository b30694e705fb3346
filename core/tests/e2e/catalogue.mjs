// The page's catalogue of banks and fields as the window tests and benchmarks speak of it, read
// from the page's own modules in Node (page_modules.mjs): a test states what a bank is (one whose
// form the program carries a pack of, one of the large banks the library folds into the
// electronic group) and takes how many such banks there are, and which, from here, never from a
// copy of the data; the same for the card's fields.

import { pageModulesInNode } from "./page_modules.mjs";

/**
 * Every bank of the catalogue in the page's display order: { id, name, connected, electronic },
 * where `connected` says that the program carries a pack of the bank's form (the page's bank
 * library calls it "подключено", the generation page offers only those), and `electronic` that
 * the bank library folds it into the group of large banks that take applications electronically.
 */
export async function catalogueBanks() {
  const { bankCatalogue, bankPacks } = await pageModulesInNode();
  return bankCatalogue.bankCatalogue.map((bank) => ({
    id: bank.id,
    name: bank.name,
    connected: bankPacks.getPack(bank.id) !== undefined,
    electronic: bank.electronicGroup === true,
  }));
}

/** The bank a client card shows first when it opens, as its record names it: { id, name }. */
export async function cardDefaultBank() {
  const { bankCatalogue } = await pageModulesInNode();
  const { id, name } = bankCatalogue.cardDefaultBank;
  return { id, name };
}

/** The banks whose form the program carries a pack of, in display order. */
export async function connectedBanks() {
  return (await catalogueBanks()).filter((bank) => bank.connected);
}

/** The pack the program carries for the bank `bankId`, as its own copy to change. */
export async function builtInPack(bankId) {
  const { bankPacks } = await pageModulesInNode();
  const pack = bankPacks.getPack(bankId);
  if (!pack) throw new Error(`the program carries no pack of the bank ${bankId}`);
  return structuredClone(pack);
}

/** How many core fields the card counts as "поля filled/total". */
export async function coreFieldCount() {
  const { coreFields } = await pageModulesInNode();
  return coreFields.coreFieldDefaults.length;
}

/**
 * Every field of the card's catalogue in its order: { id, label, kind, options } (options of a
 * list).
 */
export async function catalogueFields() {
  const { fields } = await pageModulesInNode();
  return fields.fieldCatalogue.map(({ id, label, kind, options }) => ({
    id,
    label,
    kind,
    options: options ?? [],
  }));
}
