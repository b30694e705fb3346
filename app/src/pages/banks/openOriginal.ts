// Opening a bank's blank form from the library: the copy the shelf synchronisation cached on this
// computer first, the copy on the pack mirror in the browser second. Failures only notify.
import { toast } from "sonner";

import { packOriginal } from "@/lib/catalogue/bankPacks";
import {
  errorText,
  openBankpackOriginal,
  openExternalUrl,
  packMirrorBase,
} from "@/lib/bridge/commandApi";

/** Opens the bank's blank; never rejects. */
export async function openOriginal(bankId: string): Promise<void> {
  try {
    await openBankpackOriginal(bankId);
    return;
  } catch (localFailure) {
    const mirrorPath = packOriginal(bankId);
    if (mirrorPath === undefined) {
      toast.error(errorText(localFailure));
      return;
    }
    try {
      await openExternalUrl(`${packMirrorBase}/${mirrorPath}`);
    } catch (mirrorFailure) {
      toast.error(errorText(mirrorFailure));
    }
  }
}
