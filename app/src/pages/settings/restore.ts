// A restore replaces every client under the page, so the page must neither write an old card
// over the restored database nor keep showing the old list. Every card still waiting is written
// first (the safety copy of the restore then holds it), the save queue is held from then on, and
// the page reloads itself onto the restored data; the reloaded settings page says it is done.
import { pickRestoreFile, restoreDatabase } from "@/lib/bridge/commandApi";
import { holdSaves, releaseSaves } from "@/lib/clients/saveQueue";

/** Session storage key: set just before the reload that follows a restore. */
export const restoredMarkKey = "vellumark-restored";

/** Page-level actions, kept in one object so that tests can watch them. */
export const restorePage = {
  /** Reloads the page, onto the route `route` (such as "/settings") when one is given. */
  reload: (route?: string) => {
    if (route !== undefined) window.location.hash = route;
    window.location.reload();
  },
};

/**
 * Restores the database from the chosen copy and reloads the page, onto `route` when one is
 * given. Rejects with the text to show when a waiting card could not be written first or the
 * restore failed; the live database and the page then stay as they were and edits are kept and
 * saved again.
 */
export async function restoreAndReload(sourceToken: string, route?: string): Promise<void> {
  try {
    await holdSaves();
  } catch (reason) {
    throw `изменения карточек не сохранены, база не тронута: ${String(reason)}`;
  }
  try {
    await restoreDatabase(sourceToken);
  } catch (reason) {
    releaseSaves();
    throw reason;
  }
  try {
    sessionStorage.setItem(restoredMarkKey, "1");
  } catch {
    // The reload still shows the restored data, only without the notice.
  }
  restorePage.reload(route);
}

/**
 * A restore button's action: the copy chosen in the program's open dialog, then
 * `restoreAndReload` onto `route`. Resolves false when the dialog was closed without a choice;
 * rejects as `restoreAndReload` does.
 */
export async function pickAndRestore(route?: string): Promise<boolean> {
  const token = await pickRestoreFile();
  if (!token) return false;
  await restoreAndReload(token, route);
  return true;
}

/** True once after the reload of a restore: the mark is taken away. */
export function takeRestoredMark(): boolean {
  try {
    const set = sessionStorage.getItem(restoredMarkKey) !== null;
    sessionStorage.removeItem(restoredMarkKey);
    return set;
  } catch {
    return false;
  }
}
