// A restore replaces every client under the page, so the page must neither write an old card
// over the restored database nor keep showing the old list. Every card still waiting is written
// first (the safety copy of the restore then holds it), the save queue is held from then on, and
// the page reloads itself onto the restored data; the reloaded page says how the restore ended.
// A restore that failed after the copy had already replaced the database reloads the page too,
// onto the database as it is now, and the reloaded page says what the core said.
import { errorText, pickRestoreFile, restoreDatabase } from "@/lib/bridge/commandApi";
import { holdSaves, releaseSaves } from "@/lib/clients/saveQueue";

/**
 * Session storage key: set just before the reload that follows a restore, to the core's answer,
 * which says where the replaced database was kept.
 */
export const restoredMarkKey = "vellumark-restored";
/**
 * Session storage key: the core's answer, set just before the reload that follows a restore whose
 * copy replaced the database but failed the check after that.
 */
export const uncheckedMarkKey = "vellumark-restore-unchecked";

/**
 * How the core's answer begins when the chosen copy has replaced the database and the check after
 * that failed: the database is the copy now. The core words it so as kReplacedButUncheckedLead in
 * core/src/storage/restore.h; the core's `shared_facts` test holds the two to each other.
 */
export const replacedButUncheckedLead =
  "база заменена выбранной копией, но проверка после замены не прошла: ";

/** Page-level actions, kept in one object so that tests can watch them. */
export const restorePage = {
  /** Reloads the page, onto the route `route` (such as "/settings") when one is given. */
  reload: (route?: string) => {
    if (route !== undefined) window.location.hash = route;
    window.location.reload();
  },
};

/** Keeps `value` under `key` for the page after the reload; without storage it is not told. */
function markForReload(key: string, value: string): void {
  try {
    sessionStorage.setItem(key, value);
  } catch {
    // The reload still shows the database, only without the notice.
  }
}

/**
 * Restores the database from the chosen copy and reloads the page, onto `route` when one is
 * given. Rejects with the text to show when a waiting card could not be written first or the
 * restore failed before it replaced anything; the live database and the page then stay as they
 * were and edits are kept and saved again. A restore that replaced the database and then failed
 * its check reloads the page as a finished one does (the cards the page holds are the old
 * database's, and no save may write them over the new one), with the core's answer to tell.
 */
export async function restoreAndReload(sourceToken: string, route?: string): Promise<void> {
  try {
    await holdSaves();
  } catch (reason) {
    throw `изменения карточек не сохранены, база не тронута: ${String(reason)}`;
  }
  try {
    const kept = await restoreDatabase(sourceToken);
    markForReload(restoredMarkKey, kept);
  } catch (reason) {
    const text = errorText(reason);
    if (!text.startsWith(replacedButUncheckedLead)) {
      releaseSaves();
      throw reason;
    }
    markForReload(uncheckedMarkKey, text);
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

/**
 * How the restore before the reload ended: restored, with what became of the replaced database
 * ("Прежняя база сохранена рядом: «…»."), or replaced but unchecked with the core's answer.
 */
export type RestoreOutcome = { restored: true; kept: string } | { restored: false; answer: string };

/** The outcome of the restore before this page's reload, once: the mark is taken away. */
export function takeRestoreOutcome(): RestoreOutcome | null {
  try {
    const kept = sessionStorage.getItem(restoredMarkKey);
    const answer = sessionStorage.getItem(uncheckedMarkKey);
    sessionStorage.removeItem(restoredMarkKey);
    sessionStorage.removeItem(uncheckedMarkKey);
    if (answer !== null) return { restored: false, answer };
    return kept !== null ? { restored: true, kept } : null;
  } catch {
    return null;
  }
}

/** The title of the notice after a restore that replaced the database and failed its check. */
export const uncheckedTitle = "Восстановление завершилось с ошибкой";

/**
 * How long a notice after a restore stays: it names the copy of the previous base the program
 * kept, a long file name the broker may want to note down, and the library's few seconds would
 * take it away before that. It is no error that must be closed by hand, so it still goes.
 */
export const restoreNoticeDuration = 20_000;
