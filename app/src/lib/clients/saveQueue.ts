// The save queue: the one way client cards reach the database. A changed card waits for a short
// quiet time, so that a burst of keystrokes becomes one `upsert_client` with the latest card;
// saves go out one at a time, in the order in which the clients were first changed, and their
// state is announced as the window event "vellumark-save". Stage moves go to the core at once,
// except for a client whose first save is still to come: the core records a move only for a
// client it stores.
//
// Each queued card carries a change number. The core is told about a card only while no newer
// card of its client has been confirmed saved, so a late failure or retry can never write an
// older card over a newer one.
//
// A restore of the database replaces every client under the page. Before it, `holdSaves` writes
// every waiting card and then holds the queue: from then on until the page reloads nothing is
// queued or sent, so no card of the old database can land on the restored one, not even through
// the flush when the page goes away.
import { changeClientStage, errorText, upsertClient } from "@/lib/bridge/commandApi";
import { profileOfCard, type ClientCard } from "./clientCard";
import type { ClientStage } from "@/lib/catalogue/dealStages";

/** Save state sent as the detail of the window event "vellumark-save". */
export type SaveState = "saving" | "saved" | "error";

const saveEvent = "vellumark-save";
/**
 * Quiet time after the last change before a save. A broker types a few keys a second: a pause
 * this long ends a word, not a keystroke, so a burst of typing becomes one save of the latest
 * card. Shorter, every keystroke would write the whole card; longer, more of what was typed waits
 * in memory only, where a killed program loses it.
 */
export const saveDelayMs = 300;
/**
 * Pause before the queue is tried again after a failed save. What makes a save fail (a full disk,
 * a base another program holds locked) passes in seconds at the soonest, and each try opens the
 * base and writes a whole card: shorter would keep the core doing that in vain many times a
 * second; longer would leave the cards unsaved for that long after the cause is gone (a new change
 * tries again after the quiet time anyway).
 */
export const saveRetryMs = 2000;

/** Client id → latest card waiting to be saved, in queue order. */
const saveQueue = new Map<string, ClientCard>();
let saveTimer: ReturnType<typeof setTimeout> | undefined;
/** The drain under way, resolving to the failure's text or null when every card was saved. */
let draining: Promise<string | null> | null = null;
/** Cards sent by `flushSaves` whose reply has not come yet. */
const flushing = new WeakSet<ClientCard>();
/** The replies `flushSaves` waits for. */
const flushReplies = new Set<Promise<void>>();
/** True from `holdSaves` until `releaseSaves`: nothing is queued or sent. */
let held = false;
/** True after `holdAutosave`: cards wait for the page's flush instead of their quiet time. */
let autosaveHeld = false;

let changeCount = 0;
/** The change number of every queued card; a later change has a higher number. */
const changeNumbers = new WeakMap<ClientCard, number>();
/** Client id → the change number of the newest card the core has confirmed saving. */
const confirmedChanges = new Map<string, number>();
/** New clients whose first save is not confirmed yet, with the stage moves made meanwhile. */
const movesBeforeFirstSave = new Map<string, ClientStage[]>();
/** New clients whose first save is not confirmed yet, with those who wait for it. */
const firstSaveWaiters = new Map<string, (() => void)[]>();
/** Client id → the text of its last failed save, until a save of it succeeds. */
const lastFailures = new Map<string, string>();

/** Sends the save state as the window event "vellumark-save". */
function emitSaveState(state: SaveState): void {
  window.dispatchEvent(new CustomEvent<SaveState>(saveEvent, { detail: state }));
}

/** True when the core already holds a newer card of the same client than this one. */
function superseded(card: ClientCard): boolean {
  return (changeNumbers.get(card) ?? 0) <= (confirmedChanges.get(card.id) ?? 0);
}

/** After a confirmed save: remembers the card as saved and sends the moves that waited for it. */
function savedInCore(card: ClientCard): void {
  lastFailures.delete(card.id);
  const number = changeNumbers.get(card) ?? 0;
  if (number > (confirmedChanges.get(card.id) ?? 0)) confirmedChanges.set(card.id, number);
  const waiters = firstSaveWaiters.get(card.id) ?? [];
  firstSaveWaiters.delete(card.id);
  for (const resume of waiters) resume();
  const waiting = movesBeforeFirstSave.get(card.id);
  if (!waiting) return;
  movesBeforeFirstSave.delete(card.id);
  for (const stage of waiting) changeClientStage(card.id, stage).catch(() => undefined);
}

/** Marks a client made on this page: its stage moves wait until its first save is confirmed. */
export function expectFirstSave(id: string): void {
  movesBeforeFirstSave.set(id, []);
  firstSaveWaiters.set(id, []);
}

/** Why a client's first save did not come within the wait: the last save failure's text, if any. */
export class FirstSaveLate {
  constructor(readonly lastFailure: string | undefined) {}
}

/**
 * Resolves once the core stores the client: at once for a client it already had, else when the
 * first save of a client made on this page is confirmed. Anything the core records for a client
 * (an imported document) must wait for it, or the database refuses the unknown client. With
 * `limitMs`, rejects with a FirstSaveLate when the save has not come by then (the queue keeps
 * trying; a later call waits afresh).
 */
export function whenFirstSaved(id: string, limitMs?: number): Promise<void> {
  const waiters = firstSaveWaiters.get(id);
  if (!waiters) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const timer =
      limitMs === undefined
        ? undefined
        : setTimeout(() => {
            const index = waiters.indexOf(resume);
            if (index >= 0) waiters.splice(index, 1);
            reject(new FirstSaveLate(lastFailures.get(id)));
          }, limitMs);
    const resume = () => {
      clearTimeout(timer);
      resolve();
    };
    waiters.push(resume);
  });
}

/**
 * Tells the core about a stage move, which records it as an audit event. Failures are ignored:
 * the queued save carries the stage too.
 */
export function sendStageChange(id: string, stage: ClientStage): void {
  if (held) return;
  const waiting = movesBeforeFirstSave.get(id);
  if (waiting) waiting.push(stage);
  else changeClientStage(id, stage).catch(() => undefined);
}

/** Queues the card (a waiting card of the same client keeps its place) and restarts the quiet time. */
export function queueSave(card: ClientCard): void {
  if (held) return;
  changeNumbers.set(card, ++changeCount);
  saveQueue.set(card.id, card);
  emitSaveState("saving");
  scheduleSave(saveDelayMs);
}

/** Restarts the save timer. */
function scheduleSave(delay: number): void {
  if (held || autosaveHeld) return;
  if (saveTimer !== undefined) clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = undefined;
    void drainSaveQueue();
  }, delay);
}

/**
 * Saves the queued cards one after another. A failed card goes back to the end of the queue,
 * unless a newer card of its client was queued or saved meanwhile, and the queue is tried again
 * later. Resolves with the failure's text, or null when the queue was emptied; a drain already
 * under way is not started twice, its result is shared.
 */
function drainSaveQueue(): Promise<string | null> {
  if (draining) return draining;
  const run = saveEveryQueuedCard().finally(() => {
    draining = null;
    if (saveQueue.size > 0) scheduleSave(saveRetryMs);
  });
  draining = run;
  return run;
}

/** The body of a drain: the queued cards in order until the queue is empty or a save fails. */
async function saveEveryQueuedCard(): Promise<string | null> {
  emitSaveState("saving");
  while (saveQueue.size > 0) {
    const [id, card] = saveQueue.entries().next().value as [string, ClientCard];
    saveQueue.delete(id);
    try {
      await upsertClient(card.id, card.stage, profileOfCard(card));
      savedInCore(card);
    } catch (reason) {
      // Nothing is lost when the core already holds a newer card of the client.
      if (superseded(card)) continue;
      if (!saveQueue.has(id)) saveQueue.set(id, card);
      lastFailures.set(id, errorText(reason));
      emitSaveState("error");
      return errorText(reason);
    }
  }
  emitSaveState("saved");
  return null;
}

/**
 * Sends every waiting card at once, without the quiet time. The frame calls it when the page goes
 * away: the calls leave before the page is torn down, and the core handles them in the order
 * sent, so the newest card of each client is the last one written. A card stays queued until its
 * save is confirmed, so a failure is retried as usual while the page lives.
 */
export function flushSaves(): void {
  if (held || saveQueue.size === 0) return;
  if (saveTimer !== undefined) {
    clearTimeout(saveTimer);
    saveTimer = undefined;
  }
  for (const [id, card] of [...saveQueue]) {
    // A reload fires both "beforeunload" and "pagehide"; a card already on its way is not sent twice.
    if (flushing.has(card)) continue;
    flushing.add(card);
    const reply = upsertClient(card.id, card.stage, profileOfCard(card)).then(
      () => {
        flushing.delete(card);
        savedInCore(card);
        if (saveQueue.get(id) === card) saveQueue.delete(id);
        if (saveQueue.size === 0 && !draining) emitSaveState("saved");
      },
      (reason: unknown) => {
        flushing.delete(card);
        if (superseded(card)) return;
        lastFailures.set(id, errorText(reason));
        emitSaveState("error");
        if (saveTimer === undefined && !draining) scheduleSave(saveRetryMs);
      },
    );
    flushReplies.add(reply);
    void reply.finally(() => flushReplies.delete(reply));
  }
}

/** True while the queue is held for a restore: card changes are neither kept nor sent. */
export function savesHeld(): boolean {
  return held;
}

/**
 * Writes every waiting card at once and holds the queue from the call on: changes made from now
 * on are neither queued nor sent, also not when the page goes away. Resolves once the core has
 * confirmed every card that was waiting. A card that cannot be written rejects with the failure's
 * text; the queue is then released, keeps the card and tries it again as usual.
 */
export async function holdSaves(): Promise<void> {
  held = true;
  if (saveTimer !== undefined) {
    clearTimeout(saveTimer);
    saveTimer = undefined;
  }
  for (;;) {
    await Promise.all([draining, ...flushReplies]);
    if (saveQueue.size === 0) return;
    const failure = await drainSaveQueue();
    if (failure !== null) {
      releaseSaves();
      throw failure;
    }
  }
}

/**
 * For the window tests of a test build: from now on until the page reloads, no timer sends a
 * card (neither the quiet time nor a retry), so a changed card waits until `flushSaves` sends it
 * when the page goes away.
 */
export function holdAutosave(): void {
  autosaveHeld = true;
  if (saveTimer !== undefined) {
    clearTimeout(saveTimer);
    saveTimer = undefined;
  }
}

/** Ends a hold (a restore that failed): changes are queued and sent again. */
export function releaseSaves(): void {
  held = false;
  if (saveQueue.size > 0) scheduleSave(saveRetryMs);
}
