// The client store: the one in-memory list of client cards. It is filled once from the database;
// afterwards every change of a card passes through its operations, which build a new card, put
// it in place of the old one, queue it for saving and tell the listeners. Cards are never changed
// in place, so a caller may keep a card or a list it was given.
import {
  cardFromClient,
  objectPlaceholder,
  type CardDocument,
  type ClientCard,
  type ClientProfile,
  type Participant,
  type ParticipantRole,
  type StoredClient,
} from "./clientCard";
import { listClients } from "@/lib/bridge/commandApi";
import {
  dealStages,
  isClientStage,
  stageLabel,
  type ClientStage,
} from "@/lib/catalogue/dealStages";
import { isObject } from "@/lib/bridge/json";
import { formatDateRu } from "@/lib/format/dates";
import type { Reminder, ReminderKind } from "./reminders";
import { withBrokerValues, withMarks, withoutFields } from "./valueMarks";
import { moveDocumentOwner, type OwnerMove } from "./documentValues";
import {
  expectFirstSave,
  FirstSaveLate,
  queueSave,
  savesHeld,
  sendStageChange,
  whenFirstSaved,
} from "./saveQueue";

let cards: ClientCard[] = [];
let loaded = false;
const listeners = new Set<() => void>();

// ---------------------------------------------------------------------------------------------
// Loading and listening

/** Loads every client from the database and replaces the list; rejects with the command's error. */
export async function loadClients(): Promise<void> {
  const reply = await listClients();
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
function notifyClients(): void {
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

/**
 * How long an import, or the making of a new client's folder, waits for the first save of a card
 * made on this page. The save queue tries a failed save again every few seconds, so this leaves
 * room for many tries: a base held locked for a moment by another program lets the work through.
 * Shorter, such a moment would refuse the file or the folder; longer, the card would stay busy
 * that long before it says the card cannot be saved.
 */
export const cardStoredWaitMs = 30_000;

/**
 * Resolves once the database holds the client: at once for a loaded client, after its first
 * save for one made on this page. Whatever the core records about a client waits for it. When
 * that save has not come within `cardStoredWaitMs` (it keeps failing), rejects with a text that
 * says so and why, then `undone` (what was not done, and what to do), for the broker to act on;
 * the save queue goes on trying.
 */
export async function whenCardStored(id: string, undone: string): Promise<void> {
  try {
    await whenFirstSaved(id, cardStoredWaitMs);
  } catch (reason) {
    if (!(reason instanceof FirstSaveLate)) throw reason;
    const why = reason.lastFailure ? ` (${reason.lastFailure})` : "";
    throw `Карточка клиента ещё не сохранена${why} — ${undone}`;
  }
}

// ---------------------------------------------------------------------------------------------
// Changing cards

/**
 * Puts the new card in place of the old one (a new card goes to the front), queues and notifies.
 * While the saves are held for a restore the list stays as it is: the page reloads with the
 * restored clients, and a change kept now would be lost unseen.
 */
function commit(card: ClientCard): ClientCard {
  if (savesHeld()) return findCard(card.id) ?? card;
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
  expectFirstSave(`c${stamp}`);
  return commit({
    id: `c${stamp}`,
    stage: "new",
    name,
    phone,
    object: objectPlaceholder,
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

/** A person's values and what tells whether they wait for a check, as one write leaves them. */
type PersonValues = Pick<Participant, "values" | "fromDocuments" | "confirmedSamples">;

/**
 * What the broker giving these values leaves of a person's values: the values written, no longer
 * marked as taken from a document, and a value equal to its field's sample recorded as the
 * broker's.
 */
function brokerGave(person: PersonValues, changes: Readonly<Record<string, string>>): PersonValues {
  return {
    values: { ...person.values, ...changes },
    fromDocuments: withoutFields(person.fromDocuments, Object.keys(changes)),
    confirmedSamples: withBrokerValues(person.confirmedSamples, changes),
  };
}

/**
 * Writes the given field values into the card's CURRENT values, keeping every other value as the
 * store holds it now. Pages write what the broker changed this way, never a copy of all values,
 * so a value filled meanwhile by a recognised scan is not overwritten. A value written so is the
 * broker's own: it is no longer marked as taken from a document, and one equal to its field's
 * sample is not a stand-in.
 */
export function setCardValues(id: string, changes: Readonly<Record<string, string>>): void {
  const card = findCard(id);
  if (!card) return;
  updateCard(id, brokerGave(card, changes));
}

/**
 * Writes field values into one participant's current values, as the broker's own (see
 * `setCardValues`); its name follows its trimmed full name, else keeps the name it had.
 */
export function setParticipantValues(
  id: string,
  participantId: string,
  changes: Readonly<Record<string, string>>,
): void {
  const participant = findCard(id)?.instances?.find((p) => p.id === participantId);
  if (!participant) return;
  writeParticipantValues(id, participant, brokerGave(participant, changes));
}

function writeParticipantValues(id: string, participant: Participant, next: PersonValues): void {
  const fullName = typeof next.values.full_name === "string" ? next.values.full_name.trim() : "";
  updateParticipant(id, participant.id, {
    ...next,
    name: fullName !== "" ? fullName : (participant.name ?? ""),
  });
}

/**
 * Puts the values of an import's fill in place of the borrower's values, or of one participant's
 * (`participantId`), and marks the fields it wrote (`written`, field id → value) as taken from
 * the document `docId`, to be checked. Nothing for a participant that is gone.
 */
export function fillFromDocument(
  id: string,
  participantId: string | undefined,
  values: Record<string, string>,
  written: Readonly<Record<string, string>>,
  docId: string,
): void {
  const card = findCard(id);
  if (!card) return;
  const filled = (person: PersonValues): PersonValues => ({
    values,
    fromDocuments: withMarks(person.fromDocuments, docId, written),
    confirmedSamples: withoutFields(person.confirmedSamples, Object.keys(written)),
  });
  if (participantId === undefined) {
    updateCard(id, filled(card));
    return;
  }
  const participant = card.instances?.find((p) => p.id === participantId);
  if (!participant) return;
  writeParticipantValues(id, participant, filled(participant));
}

/**
 * Gives document `docId` of the card a new owner, and moves the values it put on the card with it
 * (`moveDocumentOwner`). Answers what moved; undefined for a card or document that is gone.
 */
export function changeDocumentOwner(
  id: string,
  docId: string,
  owner: Pick<CardDocument, "role" | "personRef">,
): OwnerMove | undefined {
  const card = findCard(id);
  const move = card && moveDocumentOwner(card, docId, owner);
  if (!move) return undefined;
  commit({ ...move.card, updated: "только что", updatedTs: Date.now() });
  return move;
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
  sendStageChange(id, stage);
}
