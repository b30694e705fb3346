// The banks and the output format chosen for a client's package. Every change is remembered for
// the client at once, so the page opens with the same choice next time.
import { useState } from "react";

import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import {
  chosenBanks,
  loadBankSelection,
  saveBankSelection,
  type BankSelection,
} from "./generateRules";

export interface BankSelectionState {
  /** The choice as it stands. */
  selection: BankSelection;
  /** The selected banks that have a pack, in catalogue order: what every action works on. */
  chosen: BankInfo[];
  /** Chooses the plain (false) or the marked (true) format. */
  chooseFormat(marked: boolean): void;
  /** Selects the bank when it is not selected, else leaves it out. */
  toggleBank(bank: BankInfo): void;
  /** Selects exactly the catalogue banks that pass `test`. */
  selectWhere(test: (bank: BankInfo) => boolean): void;
}

/** The client's bank choice, starting from what was remembered for the client. */
export function useBankSelection(clientId: string): BankSelectionState {
  const [selection, setSelection] = useState<BankSelection>(() => loadBankSelection(clientId));

  const choose = (selected: Record<string, boolean>, marked: boolean) => {
    setSelection({ selected, marked });
    saveBankSelection(clientId, selected, marked);
  };

  return {
    selection,
    chosen: chosenBanks(selection.selected),
    chooseFormat: (marked) => choose(selection.selected, marked),
    toggleBank: (bank) =>
      choose(
        { ...selection.selected, [bank.id]: selection.selected[bank.id] !== true },
        selection.marked,
      ),
    selectWhere: (test) => {
      const selected: Record<string, boolean> = {};
      for (const bank of bankCatalogue) selected[bank.id] = test(bank);
      choose(selected, selection.marked);
    },
  };
}
