// The client store: the one in-memory list of client cards. Every change of a card passes
// through its operations, which replace the card, tell the listeners and queue the whole card
// for saving. The save queue writes each changed card with `upsert_client` after a quiet time,
// one call at a time, and reports its state as the window event "vellumark-save". The module
// also computes the readiness figures of a card: the core-field counters and the state per bank.
import {
  bankCatalogue,
  dealStages,
  isClientStage,
  type ClientStage,
  coreFieldDefaults,
} from "./domain";
import { fieldById } from "./fieldCatalogue";
import { packFieldSet } from "./bankPacks";
import { formatDateRu, type Reminder, type ReminderKind } from "./reminders";
import * as commandApi from "./commandApi";

/** One imported document of a card. */
export interface CardDocument {
  /** Document id given by `import_and_ocr`. */
  id: string;
  /** File name shown. */
  name: string;
  /** "ok" when recognition gave text, "warn" otherwise. */
  status: "ok" | "warn";
  /** Outcome message for the user. */
  note: string;
  /** Recognised text. */
  ocrText: string;
  /** Values extracted from the text, by field id. */
  extracted: Record<string, string>;
  /** Path of the stored copy. */
  filePath: string;
  /** Whose document it is. */
  role: "borrower" | "co_borrower" | "mortgagor" | "object" | "other";
  /** Participant id the document belongs to. */
  personRef?: string;
}

/** A co-borrower or mortgagor of a card. */
export interface Participant {
  /** Role + "-" + milliseconds in base 36. */
  id: string;
  /** "co_borrower" or "mortgagor". */
  role: ParticipantRole;
  /** Full name shown for the participant. */
  name: string;
  /** Person field values by field id. */
  values: Record<string, string>;
}

/** Role of a participant. */
export type ParticipantRole = "co_borrower" | "mortgagor";

/** One line of a card's history. Entries are only appended. */
export interface HistoryEntry {
  /** Moment, Unix milliseconds. */
  ts: number;
  /** Russian sentence. */
  text: string;
}

/** The card without `id` and `stage`: what `upsert_client` stores as `profile`. */
export interface ClientProfile {
  created_at?: string;
  updated_at?: string;
  /** Borrower's full name. */
  name: string;
  /** Formatted phone. */
  phone: string;
  /** The property the deal is about. */
  object: string;
  /** Relative "last changed" label. */
  updated: string;
  /** Moment of the last change, Unix milliseconds. */
  updatedTs: number;
  docs: CardDocument[];
  /** Bank id → state text; carried through unchanged. */
  bankStates: Record<string, unknown>;
  /** Bank id → list of texts; carried through unchanged. */
  missing: Record<string, unknown>;
  /** Field id → value. */
  values: Record<string, string>;
  instances?: Participant[];
  /** Path of the client's folder. */
  folderLink?: string;
  history: HistoryEntry[];
  reminders?: Reminder[];
}

/** One client as the store holds it. */
export interface ClientCard extends ClientProfile {
  id: string;
  stage: ClientStage;
}

/** One client as `list_clients` replies it, before any of it is trusted. */
export interface StoredClient {
  id: string;
  stage: string;
  created_at: string;
  updated_at: string;
  profile: unknown;
}

/** Counters over the 29 core fields. */
export interface CardCounters {
  filled: number;
  total: number;
  yellow: number;
  blue: number;
}

/** State of a card for one bank. */
export type ReadinessState = "ready" | "missing" | "check" | "off";

/** Readiness of a card for one bank: the state and the labels of the missing fields. */
export interface BankReadiness {
  state: ReadinessState;
  missing: string[];
}

/** Save state sent with the window event "vellumark-save". */
export type SaveState = "saving" | "saved" | "error";

/** Name of the window event carrying the save state as its detail. */
export const SAVE_EVENT = "vellumark-save";

/** The commands the store sends: the command wrappers by default, a fake in tests. */
export interface ClientStoreCommands {
  listClients(): Promise<unknown>;
  upsertClient(id: string, stage: ClientStage, profile: ClientProfile): Promise<unknown>;
  changeClientStage(clientId: string, stage: ClientStage): Promise<unknown>;
}

let commands: ClientStoreCommands = commandApi;

/** Replaces the command wrappers the store talks to the core through (tests pass a fake). */
export function connectClientStore(api: ClientStoreCommands): void {
  commands = api;
}

// ---------------------------------------------------------------------------------------------
// Module state

let cards: ClientCard[] = [];
let loaded = false;
const listeners = new Set<() => void>();
/** Client id → latest card waiting to be saved, in queue order. */
const saveQueue = new Map<string, ClientCard>();
let saveTimer: ReturnType<typeof setTimeout> | undefined;
let draining = false;
let lastSaveState: SaveState | undefined;
/** Cards sent by `flushSaves` whose reply has not come yet. */
const flushing = new WeakSet<ClientCard>();
/**
 * Cards made on this page whose first save has not been confirmed, with the stage moves made
 * meanwhile. The core can record a move's audit event only for a client it already stores, so
 * these moves are sent once the first save is through.
 */
const movesBeforeFirstSave = new Map<string, ClientStage[]>();

/** Quiet time after the last change before a save. */
export const SAVE_DELAY_MS = 300;
/** Pause before the queue is tried again after a failed save. */
export const SAVE_RETRY_MS = 2000;

// ---------------------------------------------------------------------------------------------
// Loading a stored client

type Obj = Record<string, unknown>;

function isObject(value: unknown): value is Obj {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Field values as texts: numbers and booleans become text, anything else is left out. */
function valuesOf(value: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!isObject(value)) return out;
  for (const [key, v] of Object.entries(value)) {
    if (typeof v === "string") out[key] = v;
    else if ((typeof v === "number" && Number.isFinite(v)) || typeof v === "boolean")
      out[key] = String(v);
  }
  return out;
}

function objectsOf(value: unknown): Obj[] {
  return Array.isArray(value) ? value.filter(isObject) : [];
}

function participantsOf(value: unknown): Participant[] {
  return objectsOf(value)
    .filter((p) => typeof p.id === "string")
    .map((p) => ({
      ...(p as unknown as Participant),
      role: (typeof p.role === "string" ? p.role : "mortgagor") as ParticipantRole,
      name: typeof p.name === "string" ? p.name : "",
      values: valuesOf(p.values),
    }));
}

function remindersOf(value: unknown): Reminder[] {
  return objectsOf(value).filter(
    (r): r is Obj & Reminder =>
      typeof r.id === "string" && typeof r.date === "string" && typeof r.note === "string",
  );
}

function historyOf(value: unknown): HistoryEntry[] {
  return objectsOf(value).filter(
    (h): h is Obj & HistoryEntry => typeof h.text === "string" && typeof h.ts === "number",
  );
}

/**
 * A card from a stored client. Members missing from the profile or of the wrong type take their
 * empty form, so a damaged profile still loads as a card and the rest of its data is kept.
 */
export function cardFromClient(client: StoredClient): ClientCard {
  const profile: Obj = isObject(client.profile) ? client.profile : {};
  const text = (key: string, fallback: string): string =>
    typeof profile[key] === "string" ? (profile[key] as string) : fallback;
  const seconds = Number(client.updated_at);
  const updatedTs =
    typeof profile.updatedTs === "number" && Number.isFinite(profile.updatedTs)
      ? profile.updatedTs
      : Number.isFinite(seconds) && String(client.updated_at).trim() !== ""
        ? seconds * 1000
        : Date.now();
  const card: ClientCard = {
    id: String(client.id),
    stage: isClientStage(client.stage) ? client.stage : "new",
    created_at: client.created_at,
    updated_at: client.updated_at,
    name: text("name", String(client.id)),
    phone: text("phone", ""),
    object: text("object", "объект не указан"),
    updated: text("updated", "только что"),
    updatedTs,
    docs: objectsOf(profile.docs) as unknown as CardDocument[],
    bankStates: isObject(profile.bankStates) ? profile.bankStates : {},
    missing: isObject(profile.missing) ? profile.missing : {},
    values: valuesOf(profile.values),
    instances: participantsOf(profile.instances),
    history: historyOf(profile.history),
    reminders: remindersOf(profile.reminders),
  };
  if (typeof profile.folderLink === "string") card.folderLink = profile.folderLink;
  return card;
}

/** The profile sent with a card: everything but `id` and `stage`, `updatedTs` filled when missing. */
export function profileOfCard(card: ClientCard): ClientProfile {
  const { id: _id, stage: _stage, ...rest } = card;
  const profile: Obj = {};
  for (const [key, value] of Object.entries(rest)) {
    if (value !== undefined) profile[key] = value;
  }
  if (typeof profile.updatedTs !== "number") profile.updatedTs = Date.now();
  return profile as unknown as ClientProfile;
}

// ---------------------------------------------------------------------------------------------
// Loading and listening

/** Loads every client from the database and replaces the list; rejects with the command's error. */
export async function loadClients(): Promise<void> {
  const reply = await commands.listClients();
  const rows = Array.isArray(reply) ? (reply as unknown[]).filter(isObject) : [];
  cards = rows.map((row) => cardFromClient(row as unknown as StoredClient));
  loaded = true;
  notifyClients();
}

/** True once `loadClients` has succeeded. */
export function isClientsLoaded(): boolean {
  return loaded;
}

/** Adds a listener of list changes; returns the function that removes it. */
export function subscribeClients(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Calls every listener in the order of subscription. */
export function notifyClients(): void {
  for (const listener of [...listeners]) listener();
}

/** The current list; cards are replaced, never changed, so callers may keep it. */
export function listCards(): ClientCard[] {
  return cards;
}

/** The card of an id, or undefined. */
export function findCard(id: string): ClientCard | undefined {
  return cards.find((c) => c.id === id);
}

// ---------------------------------------------------------------------------------------------
// Changing cards

/** Puts the new card in place of the old one (a new card goes to the front), queues and notifies. */
function commit(card: ClientCard): ClientCard {
  const index = cards.findIndex((c) => c.id === card.id);
  cards = index < 0 ? [card, ...cards] : cards.map((c, i) => (i === index ? card : c));
  queueSave(card);
  notifyClients();
  return card;
}

/** A new card for a typed name and phone (the caller trims and formats them). */
export function createCard(name: string, phone: string): ClientCard {
  const now = Date.now();
  // Two cards made within one millisecond must still get ids of their own: an equal id would
  // make the second save overwrite the first client.
  let stamp = now;
  while (findCard(`c${stamp}`)) stamp += 1;
  movesBeforeFirstSave.set(`c${stamp}`, []);
  return commit({
    id: `c${stamp}`,
    stage: "new",
    name,
    phone,
    object: "объект не указан",
    updated: "только что",
    updatedTs: now,
    docs: [],
    bankStates: {},
    missing: {},
    values: {},
    history: [{ ts: now, text: "Карточка создана" }],
  });
}

/** Shallow merge of the patch into the card, marked as changed now. */
export function updateCard(id: string, patch: Partial<ClientProfile>): ClientCard | undefined {
  const card = findCard(id);
  if (!card) return undefined;
  return commit({ ...card, ...patch, updated: "только что", updatedTs: Date.now() });
}

/** Appends a history line; the change marks stay. */
export function appendHistory(id: string, text: string): ClientCard | undefined {
  const card = findCard(id);
  if (!card) return undefined;
  return commit({ ...card, history: [...(card.history ?? []), { ts: Date.now(), text }] });
}

function uniqueId(base: string, taken: (id: string) => boolean): string {
  if (!taken(base)) return base;
  let n = 2;
  while (taken(`${base}-${n}`)) n += 1;
  return `${base}-${n}`;
}

/** Adds a co-borrower or mortgagor and writes it into the history. */
export function addParticipant(id: string, role: ParticipantRole): Participant | undefined {
  const card = findCard(id);
  if (!card) return undefined;
  const instances = card.instances ?? [];
  const participant: Participant = {
    id: uniqueId(`${role}-${Date.now().toString(36)}`, (pid) =>
      instances.some((p) => p.id === pid),
    ),
    role,
    name: "",
    values: {},
  };
  const next = [...instances, participant];
  updateCard(id, { instances: next });
  const n = next.filter((p) => p.role === role).length;
  appendHistory(
    id,
    role === "co_borrower" ? `Добавлен созаёмщик (${n})` : `Добавлен залогодатель (${n})`,
  );
  return participant;
}

/** Removes a participant; writes the history line when it existed. */
export function removeParticipant(id: string, participantId: string): void {
  const card = findCard(id);
  if (!card) return;
  const instances = card.instances ?? [];
  const removed = instances.find((p) => p.id === participantId);
  updateCard(id, { instances: instances.filter((p) => p.id !== participantId) });
  if (removed) {
    appendHistory(
      id,
      removed.role === "co_borrower"
        ? "Созаёмщик удалён из карточки"
        : "Залогодатель удалён из карточки",
    );
  }
}

/** Shallow merge of the patch into one participant. */
export function updateParticipant(
  id: string,
  participantId: string,
  patch: Partial<Omit<Participant, "id">>,
): void {
  const card = findCard(id);
  if (!card) return;
  const instances = (card.instances ?? []).map((p) =>
    p.id === participantId ? { ...p, ...patch } : p,
  );
  updateCard(id, { instances });
}

/** Adds a reminder with a new id; returns it. */
export function addReminder(
  id: string,
  input: { date: string; kind: ReminderKind; note: string },
): Reminder | undefined {
  const card = findCard(id);
  if (!card) return undefined;
  const reminders = card.reminders ?? [];
  const base = `r${Date.now().toString(36)}${Math.floor(Math.random() * 10000)}`;
  const reminder: Reminder = {
    id: uniqueId(base, (rid) => reminders.some((r) => r.id === rid)),
    date: input.date,
    kind: input.kind,
    note: input.note,
  };
  updateCard(id, { reminders: [...reminders, reminder] });
  return reminder;
}

/** Marks an open reminder done and writes it into the history; nothing for a missing or done one. */
export function completeReminder(id: string, reminderId: string): void {
  const card = findCard(id);
  const reminder = card?.reminders?.find((r) => r.id === reminderId);
  if (!card || !reminder || reminder.done === true) return;
  const doneTs = Date.now();
  updateCard(id, {
    reminders: (card.reminders ?? []).map((r) =>
      r.id === reminderId ? { ...r, done: true, doneTs } : r,
    ),
  });
  appendHistory(id, `Напоминание выполнено: ${reminder.note} (${formatDateRu(reminder.date)})`);
}

/** Removes a reminder. */
export function deleteReminder(id: string, reminderId: string): void {
  const card = findCard(id);
  if (!card) return;
  updateCard(id, { reminders: (card.reminders ?? []).filter((r) => r.id !== reminderId) });
}

function stageIndex(stage: string): number {
  return dealStages.findIndex((s) => s.id === stage);
}

function stageLabel(stage: string): string {
  return dealStages.find((s) => s.id === stage)?.label ?? stage;
}

/** Moves the card to another stage, writes the history line and tells the core at once. */
export function changeStage(id: string, stage: ClientStage): void {
  const card = findCard(id);
  if (!card || card.stage === stage || !isClientStage(stage)) return;
  const from = card.stage;
  const a = stageLabel(from);
  const b = stageLabel(stage);
  commit({ ...card, stage, updated: "только что", updatedTs: Date.now() });
  appendHistory(
    id,
    stageIndex(stage) < stageIndex(from)
      ? `Возвращён на этап «${b}» (был «${a}»)`
      : `Этап «${a}» → «${b}»`,
  );
  // The queued save carries the stage too; this call only records the audit event early.
  const waiting = movesBeforeFirstSave.get(id);
  if (waiting) waiting.push(stage);
  else commands.changeClientStage(id, stage).catch(() => undefined);
}

/** After a confirmed save: the moves that waited for the client's first save are sent, in order. */
function savedInCore(id: string): void {
  const waiting = movesBeforeFirstSave.get(id);
  if (!waiting) return;
  movesBeforeFirstSave.delete(id);
  for (const stage of waiting) commands.changeClientStage(id, stage).catch(() => undefined);
}

// ---------------------------------------------------------------------------------------------
// Saving

/** Sends the save state as the window event "vellumark-save". */
export function emitSaveState(state: SaveState): void {
  lastSaveState = state;
  if (typeof window !== "undefined")
    window.dispatchEvent(new CustomEvent<SaveState>(SAVE_EVENT, { detail: state }));
}

/** The latest save state sent, or undefined before the first change. */
export function saveState(): SaveState | undefined {
  return lastSaveState;
}

/** True while a card waits to be saved or a save is under way. */
export function hasUnsavedChanges(): boolean {
  return saveQueue.size > 0 || draining;
}

/** Queues the card (a waiting card of the same client keeps its place) and restarts the quiet time. */
export function queueSave(card: ClientCard): void {
  saveQueue.set(card.id, card);
  emitSaveState("saving");
  scheduleSave();
}

/** Restarts the save timer. */
export function scheduleSave(delay: number = SAVE_DELAY_MS): void {
  if (saveTimer !== undefined) clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = undefined;
    void drainSaveQueue();
  }, delay);
}

/**
 * Saves the queued cards one after another. A failed card goes back to the end of the queue
 * (unless a newer card of the client arrived meanwhile) and the queue is tried again later.
 */
export async function drainSaveQueue(): Promise<void> {
  if (draining) return;
  draining = true;
  emitSaveState("saving");
  let failed = false;
  try {
    while (saveQueue.size > 0) {
      const [id, card] = saveQueue.entries().next().value as [string, ClientCard];
      saveQueue.delete(id);
      try {
        await commands.upsertClient(card.id, card.stage, profileOfCard(card));
        savedInCore(card.id);
      } catch {
        if (!saveQueue.has(id)) saveQueue.set(id, card);
        emitSaveState("error");
        failed = true;
        break;
      }
    }
    if (!failed) emitSaveState("saved");
  } finally {
    draining = false;
    if (saveQueue.size > 0) scheduleSave(SAVE_RETRY_MS);
  }
}

/**
 * Sends every waiting card at once, without the quiet time. Used when the page goes away: the
 * calls leave before the page is torn down, and the core handles them in the order sent, so the
 * newest card of each client is the last one written. A card stays queued until its save is
 * confirmed, so a failure is retried as usual while the page lives.
 */
export function flushSaves(): void {
  if (saveQueue.size === 0) return;
  if (saveTimer !== undefined) {
    clearTimeout(saveTimer);
    saveTimer = undefined;
  }
  for (const [id, card] of [...saveQueue]) {
    // A reload fires both "beforeunload" and "pagehide"; a card already on its way is not sent twice.
    if (flushing.has(card)) continue;
    flushing.add(card);
    commands.upsertClient(card.id, card.stage, profileOfCard(card)).then(
      () => {
        flushing.delete(card);
        savedInCore(card.id);
        if (saveQueue.get(id) === card) saveQueue.delete(id);
        if (saveQueue.size === 0 && !draining) emitSaveState("saved");
      },
      () => {
        flushing.delete(card);
        emitSaveState("error");
        if (saveTimer === undefined && !draining) scheduleSave(SAVE_RETRY_MS);
      },
    );
  }
}

if (typeof window !== "undefined") {
  window.addEventListener("pagehide", flushSaves);
  window.addEventListener("beforeunload", flushSaves);
}

// ---------------------------------------------------------------------------------------------
// Readiness

/** Counters over the core fields; a value of spaces counts as filled. */
export function cardCounters(card: Pick<ClientCard, "values">): CardCounters {
  const values = card.values ?? {};
  let filled = 0;
  let yellow = 0;
  let blue = 0;
  for (const field of coreFieldDefaults) {
    const value = typeof values[field.id] === "string" ? values[field.id] : "";
    if (value !== "") filled += 1;
    else yellow += 1;
    if (field.defaultValue !== undefined && value === field.defaultValue) blue += 1;
  }
  return { filled, total: coreFieldDefaults.length, yellow, blue };
}

/** Readiness of a values object for a bank, by the bank's pack. */
export function bankReadiness(
  values: Record<string, string> | undefined,
  bank: { id: string },
): BankReadiness {
  const fieldSet = packFieldSet(bank.id);
  if (!fieldSet) return { state: "off", missing: [] };
  const v = values ?? {};
  const text = (id: string): string => (typeof v[id] === "string" ? v[id] : "");
  const missing = fieldSet
    .filter((id) => text(id).trim() === "")
    .map((id) => fieldById(id)?.label ?? id);
  if (missing.length > 0) return { state: "missing", missing };
  const check = fieldSet.some((id) => {
    const sample = fieldById(id)?.defaultValue;
    return sample !== undefined && text(id) === sample;
  });
  return { state: check ? "check" : "ready", missing: [] };
}

/** The number of catalogue banks with a pack for which the card is ready. */
export function banksReadyCount(card: Pick<ClientCard, "values">): number {
  return bankCatalogue.filter(
    (bank) => packFieldSet(bank.id) && bankReadiness(card.values, bank).state === "ready",
  ).length;
}

/** True when the list is not empty and no entry is "missing". */
export function allSelectedOk(results: readonly BankReadiness[]): boolean {
  return results.length > 0 && results.every((r) => r.state !== "missing");
}

/** Russian labels of the readiness states. */
export const readinessLabels: Readonly<Record<ReadinessState, string>> = {
  ready: "готов",
  missing: "нет данных",
  check: "проверить",
  off: "пакет не подключён",
};

/** Empties the store; for tests only. */
export function resetClientStoreForTests(): void {
  if (saveTimer !== undefined) clearTimeout(saveTimer);
  saveTimer = undefined;
  cards = [];
  loaded = false;
  listeners.clear();
  saveQueue.clear();
  movesBeforeFirstSave.clear();
  draining = false;
  lastSaveState = undefined;
}
