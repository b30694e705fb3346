// When the bank-pack library was last checked against the maker's shelf. The frame's pack sync
// records the end of every run here, in the web view's storage under "vellumark-bankpacks-check"
// ({ok, failed}: the moments of the last run that reached the shelf and of the last one that did
// not); the settings page shows it, so that "проверено" is said only of a check that happened.
import { formatDateRu, todayKey } from "@/lib/format/dates";

/** The moments (Unix milliseconds) of the last successful and the last failed check. */
export interface PackCheck {
  ok: number | null;
  failed: number | null;
}

export const packCheckKey = "vellumark-bankpacks-check";
const changedEvent = "vellumark-bankpacks-checked";
const never: PackCheck = { ok: null, failed: null };

const moment = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) ? value : null;

/** The checks recorded so far; nothing recorded, or storage that cannot be read, is none. */
export function readPackCheck(): PackCheck {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(packCheckKey) ?? "null");
    if (stored === null || typeof stored !== "object") return never;
    const record = stored as Record<string, unknown>;
    return { ok: moment(record.ok), failed: moment(record.failed) };
  } catch {
    return never;
  }
}

/** Records the end of one sync run; storage that cannot be written keeps nothing. */
export function recordPackCheck(ok: boolean, now = Date.now()): void {
  try {
    const check = readPackCheck();
    localStorage.setItem(
      packCheckKey,
      JSON.stringify(ok ? { ...check, ok: now } : { ...check, failed: now }),
    );
    window.dispatchEvent(new Event(changedEvent));
  } catch {
    // Nothing kept: the badge says what it knew before.
  }
}

/** Calls `listener` after each recorded check; returns the unsubscribe. */
export function subscribePackCheck(listener: () => void): () => void {
  window.addEventListener(changedEvent, listener);
  return () => window.removeEventListener(changedEvent, listener);
}

/** The badge of the library's updates: its class and text. */
export function packCheckBadge(
  check: PackCheck,
  now = Date.now(),
): { className: string; text: string } {
  const day = (at: number) =>
    todayKey(at) === todayKey(now) ? "сегодня" : formatDateRu(todayKey(at));
  if (check.failed !== null && (check.ok === null || check.failed > check.ok)) {
    return {
      className: "badge-yellow",
      text:
        check.ok === null
          ? "проверка не удалась"
          : `проверка не удалась · проверено ${day(check.ok)}`,
    };
  }
  if (check.ok !== null) return { className: "badge-green", text: `проверено ${day(check.ok)}` };
  return { className: "badge-gray", text: "ещё не проверялась" };
}
