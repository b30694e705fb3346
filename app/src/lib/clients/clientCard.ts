// The client card as the interface holds it, and its two conversions: from a client as the
// database stores it, and back to the profile that a save sends. The core keeps the profile as
// opaque text, so whatever it holds is checked here before it becomes a card.
import { isClientStage, type ClientStage } from "@/lib/catalogue/dealStages";
import { isObject, type JsonObject } from "@/lib/bridge/json";
import type { Reminder } from "./reminders";
import { confirmedSamplesOf, marksOf, type ConfirmedSamples, type ValueMarks } from "./valueMarks";

/**
 * One imported document of a card. A document lives twice: as this entry of the card's profile,
 * which the page writes from the reply of `import_and_ocr`, and as its row in the core's database
 * (`Document` in core/src/model/records.h). This entry is the truth about the document on the
 * card: whether the card lists it at all, the name shown, whose document it is (`role`,
 * `personRef`), the values taken from it and the note. The row is the truth about the stored copy
 * and its recognition: `id`, `filePath` and `ocrText` here are the row as the import's reply gave
 * it, never brought up to date; where they differ, the row is right.
 */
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
  /**
   * The name, in the client's documents folder, of the picture that shows the document (the
   * copy of a PNG or JPEG, a PDF's first page); absent when the import made none.
   */
  previewFile?: string;
  /** Whose document it is. */
  role: "borrower" | "co_borrower" | "mortgagor" | "object" | "other";
  /** Participant id the document belongs to. */
  personRef?: string;
}

/** Role of a participant. */
export type ParticipantRole = "co_borrower" | "mortgagor";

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
  /** The values taken from documents and not yet checked, by field id; absent when none. */
  fromDocuments?: ValueMarks;
  /** The values equal to their field's sample that the broker gave; absent when none. */
  confirmedSamples?: ConfirmedSamples;
}

/** The capitalised label of a participant's role: "Созаёмщик", else "Залогодатель". */
export function roleLabel(role: ParticipantRole): string {
  return role === "co_borrower" ? "Созаёмщик" : "Залогодатель";
}

/** The participant's own name: its trimmed full name field, else its stored name, else "". */
export function participantName(participant: Participant): string {
  const fullName = participant.values?.full_name;
  const trimmed = typeof fullName === "string" ? fullName.trim() : "";
  if (trimmed !== "") return trimmed;
  return typeof participant.name === "string" ? participant.name : "";
}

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
  /**
   * "только что" after every change. Kept and saved as it stands for the stored form's sake; what
   * the pages show is worked out from `updatedTs` when they draw.
   */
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
  /** The borrower's values taken from documents and not yet checked; absent when none. */
  fromDocuments?: ValueMarks;
  /**
   * The borrower's values equal to their field's sample that the broker typed or confirmed, by
   * field id: the broker's data, not a stand-in. Absent when none (and on cards stored before).
   */
  confirmedSamples?: ConfirmedSamples;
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

/** The object of a card whose deal's property nobody has named yet; the board and card show it. */
export const objectPlaceholder = "объект не указан";

/** The phone of a card made without one; the board and card show it. */
export const phonePlaceholder = "телефон не указан";

const placeholders = { name: undefined, phone: phonePlaceholder, object: objectPlaceholder };

/**
 * A text of the card as client data, for what goes to a bank: the card's own text, the empty
 * text for its placeholder, which stands for data nobody gave.
 */
export function cardDataText(
  card: Partial<Pick<ClientProfile, "name" | "phone" | "object">>,
  key: "name" | "phone" | "object",
): string {
  const text = card[key];
  if (typeof text !== "string") return "";
  return text === placeholders[key] ? "" : text;
}

/** One client as `list_clients` replies it, before any of it is trusted. */
export interface StoredClient {
  id: string;
  stage: string;
  created_at: string;
  updated_at: string;
  profile: unknown;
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

function objectsOf(value: unknown): JsonObject[] {
  return Array.isArray(value) ? value.filter(isObject) : [];
}

const documentRoles: readonly CardDocument["role"][] = [
  "borrower",
  "co_borrower",
  "mortgagor",
  "object",
  "other",
];

/**
 * The documents of a stored profile. Members of a wrong type take their empty form, so that one
 * damaged entry neither breaks the card page nor is dropped from the next save.
 */
function documentsOf(value: unknown): CardDocument[] {
  const text = (v: unknown): string => (typeof v === "string" ? v : "");
  return objectsOf(value).map((d) => {
    const doc: CardDocument = {
      ...(d as unknown as CardDocument),
      id: typeof d.id === "string" ? d.id : String(d.id ?? ""),
      name: text(d.name),
      status: d.status === "ok" ? "ok" : "warn",
      note: text(d.note),
      ocrText: text(d.ocrText),
      extracted: valuesOf(d.extracted),
      filePath: text(d.filePath),
      role: documentRoles.includes(d.role as CardDocument["role"])
        ? (d.role as CardDocument["role"])
        : "borrower",
    };
    if (typeof d.personRef !== "string") delete doc.personRef;
    if (typeof d.previewFile !== "string") delete doc.previewFile;
    return doc;
  });
}

function participantsOf(value: unknown): Participant[] {
  return objectsOf(value)
    .filter((p) => typeof p.id === "string")
    .map((p) => {
      const participant: Participant = {
        ...(p as unknown as Participant),
        role: (typeof p.role === "string" ? p.role : "mortgagor") as ParticipantRole,
        name: typeof p.name === "string" ? p.name : "",
        values: valuesOf(p.values),
        fromDocuments: marksOf(p.fromDocuments),
        confirmedSamples: confirmedSamplesOf(p.confirmedSamples),
      };
      if (!participant.fromDocuments) delete participant.fromDocuments;
      if (!participant.confirmedSamples) delete participant.confirmedSamples;
      return participant;
    });
}

function remindersOf(value: unknown): Reminder[] {
  return objectsOf(value).filter(
    (r): r is JsonObject & Reminder =>
      typeof r.id === "string" && typeof r.date === "string" && typeof r.note === "string",
  );
}

function historyOf(value: unknown): HistoryEntry[] {
  return objectsOf(value).filter(
    (h): h is JsonObject & HistoryEntry => typeof h.text === "string" && typeof h.ts === "number",
  );
}

/**
 * A card from a stored client. Members missing from the profile or of the wrong type take their
 * empty form, so a damaged profile still loads as a card and the rest of its data is kept.
 */
export function cardFromClient(client: StoredClient): ClientCard {
  const profile: JsonObject = isObject(client.profile) ? client.profile : {};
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
    object: text("object", objectPlaceholder),
    updated: text("updated", "только что"),
    updatedTs,
    docs: documentsOf(profile.docs),
    bankStates: isObject(profile.bankStates) ? profile.bankStates : {},
    missing: isObject(profile.missing) ? profile.missing : {},
    values: valuesOf(profile.values),
    instances: participantsOf(profile.instances),
    history: historyOf(profile.history),
    reminders: remindersOf(profile.reminders),
  };
  if (typeof profile.folderLink === "string") card.folderLink = profile.folderLink;
  const marks = marksOf(profile.fromDocuments);
  if (marks) card.fromDocuments = marks;
  const confirmed = confirmedSamplesOf(profile.confirmedSamples);
  if (confirmed) card.confirmedSamples = confirmed;
  return card;
}

/** The profile sent with a card: everything but `id` and `stage`, `updatedTs` filled when missing. */
export function profileOfCard(card: ClientCard): ClientProfile {
  const { id: _id, stage: _stage, ...rest } = card;
  const profile: JsonObject = {};
  for (const [key, value] of Object.entries(rest)) {
    if (value !== undefined) profile[key] = value;
  }
  if (typeof profile.updatedTs !== "number") profile.updatedTs = Date.now();
  return profile as unknown as ClientProfile;
}

/** The client's first word: the name up to its first blank (all of it when it has none). */
export function firstWord(name: string): string {
  // Cut at the first blank, without cutting the whole name into words first.
  const text = String(name ?? "");
  const blank = text.indexOf(" ");
  return blank < 0 ? text : text.slice(0, blank);
}
