// The readiness of the card a page shows, for every bank: worked out again when what it reads of
// the card changes, or the bank packs are reloaded, and never merely because the page draws again.
// It reads every value each bank's form prints, which may be long (pasted, or brought by a restored
// copy); a keystroke in the card changes the card once, and so works it out once.
import { useMemo } from "react";

import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import { readinessOfBanks, type BankReadinessOf, type ReadinessCard } from "./readiness";

/** The card's readiness for every catalogue bank, in catalogue order (`readinessOfBanks`). */
export function useBankReadiness(card: Partial<ReadinessCard>): readonly BankReadinessOf[] {
  const packReloads = usePacksReloaded();
  const { name, phone, object, values, fromDocuments, confirmedSamples, instances } = card;
  return useMemo(
    () =>
      readinessOfBanks({ name, phone, object, values, fromDocuments, confirmedSamples, instances }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the packs' reload count stands for the registry
    [name, phone, object, values, fromDocuments, confirmedSamples, instances, packReloads],
  );
}
