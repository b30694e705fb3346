// What the frame uses of the client store, the reminders, the bank catalogue and the pack
// registry, gathered in one place. The modules that own these live in src/lib/; until one of them
// exists, the stand-in below keeps the frame working, and the stand-in gives way to a re-export
// of the real module. Nothing but the frame imports this file.
import { listClients, loadBankpacks, type Client } from "@/lib/commandApi";

/** One reminder of a card, as far as the frame reads it. */
export interface Reminder {
  date: string;
  note: string;
  done?: boolean;
}

/** The interface's form of one client, as far as the frame reads it. */
export interface ClientCard {
  id: string;
  stage: string;
  name: string;
  reminders?: Reminder[];
  [key: string]: unknown;
}

export interface BankInfo {
  id: string;
  name: string;
}

// ---- client store (stand-in) -------------------------------------------------------------------

let cards: ClientCard[] = [];
let loaded = false;
const listeners = new Set<() => void>();

function cardOf(client: Client): ClientCard {
  const profile = client.profile ?? {};
  return {
    ...profile,
    id: client.id,
    stage: client.stage,
    name: typeof profile.name === "string" ? profile.name : "",
  } as ClientCard;
}

/** Reads the client list from the core; rejects with the command's message text. */
export async function loadClients(): Promise<void> {
  const clients = await listClients();
  cards = clients.map(cardOf);
  loaded = true;
  for (const listener of [...listeners]) listener();
}

/** True once `loadClients` has succeeded. */
export const isClientsLoaded = (): boolean => loaded;

/** Adds a listener called after every change of the card list; returns its remover. */
export function subscribeClients(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The current card list (empty before the load). */
export const listCards = (): ClientCard[] => cards;

// ---- reminders ---------------------------------------------------------------------------------

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** The local calendar date of a moment as YYYY-MM-DD. */
export function todayKey(moment: Date = new Date()): string {
  return `${moment.getFullYear()}-${twoDigits(moment.getMonth() + 1)}-${twoDigits(moment.getDate())}`;
}

/** Every reminder not done and due on or before `today`, sorted by date (stable). */
export function dueReminders(
  list: ClientCard[],
  today: string = todayKey(),
): { client: ClientCard; reminder: Reminder }[] {
  const due: { client: ClientCard; reminder: Reminder }[] = [];
  for (const client of list) {
    for (const reminder of client.reminders ?? []) {
      if (!reminder.done && reminder.date <= today) due.push({ client, reminder });
    }
  }
  return due.sort((a, b) =>
    a.reminder.date < b.reminder.date ? -1 : a.reminder.date > b.reminder.date ? 1 : 0,
  );
}

// ---- bank catalogue and pack registry (stand-ins) ----------------------------------------------

export const bankCatalogue: readonly BankInfo[] = [];

/** Reloads the downloaded packs; never rejects. */
export function reloadPacks(): Promise<{ loaded: number; errors: number }> {
  return loadBankpacks().then(
    () => ({ loaded: 0, errors: 0 }),
    () => ({ loaded: 0, errors: 1 }),
  );
}

/** Bank id to pack version of every pack the interface holds. */
export const knownVersions = (): Record<string, string> => ({});
