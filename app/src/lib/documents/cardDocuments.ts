// The documents of a client card without the page: whose document a file is, the card document
// made from an import's reply, how recognised values fill a card's fields, and the labels that
// name a participant. Pure functions of the card's data.
import type { CardDocument, Participant, ParticipantRole } from "@/lib/clients/clientCard";
import type { ImportResult } from "@/lib/bridge/commandApi";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { isRecognitionHint } from "@/lib/catalogue/recognisedFields";
import { formatFieldValue } from "@/lib/catalogue/fieldFormat";
import { phoneDigits } from "@/lib/format/phone";

/** Whose document a file is: the borrower, or a participant by id. */
export interface DocumentOwner {
  role: "borrower" | ParticipantRole;
  personRef?: string;
}

/** The lower-case word for a participant's role, as history lines and badges write it. */
export function roleWord(role: ParticipantRole): string {
  return role === "co_borrower" ? "созаёмщик" : "залогодатель";
}

/** The capitalised label of a participant's role. */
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

/** The 1-based position of the participant among those of its role; 0 when it is not listed. */
export function positionInRole(participants: readonly Participant[], id: string): number {
  const participant = participants.find((p) => p.id === id);
  if (!participant) return 0;
  return participants.filter((p) => p.role === participant.role).findIndex((p) => p.id === id) + 1;
}

/**
 * The owner badge of a document: none for the borrower's own, a word for the object and the
 * rest, and for a participant's document the role word with the participant's name or number.
 */
export function documentOwnerLabel(
  doc: Pick<CardDocument, "role" | "personRef">,
  participants: readonly Participant[],
): string | undefined {
  switch (doc.role) {
    case "object":
      return "объект";
    case "other":
      return "прочее";
    case "co_borrower":
    case "mortgagor": {
      const word = roleWord(doc.role);
      const participant = participants.find((p) => p.id === doc.personRef);
      const name = participant ? participantName(participant) : "";
      if (name !== "") return `${word}: ${name}`;
      const number = participant ? positionInRole(participants, participant.id) : 0;
      return number > 0 ? `${word} ${number}` : word;
    }
    default:
      return undefined;
  }
}

/**
 * True when two values of a document number are the same number. Passport series are compared
 * by their digits: the card keeps them as "45 01 445566" while a recognised page gives
 * "4501 445566", and both name one passport.
 */
export function sameDocumentNumber(fieldId: string, a: string, b: string): boolean {
  if (fieldId === "passport_series") {
    const digits = phoneDigits(a);
    return digits !== "" && digits === phoneDigits(b);
  }
  return a === b;
}

/**
 * Whose document a file is: a participant whose INN, SNILS or passport equals the one found in
 * the file; else the first co-borrower or mortgagor that the file's name names; else the
 * borrower.
 */
export function guessDocumentOwner(
  fileName: string,
  extracted: Readonly<Record<string, string>>,
  participants: readonly Participant[],
): DocumentOwner {
  for (const participant of participants) {
    for (const key of ["inn", "snils", "passport_series"]) {
      const found = extracted[key] ?? "";
      const own = participant.values?.[key] ?? "";
      if (found !== "" && own !== "" && sameDocumentNumber(key, found, own))
        return { role: participant.role, personRef: participant.id };
    }
  }
  const name = fileName.toLowerCase();
  const first = (role: ParticipantRole): DocumentOwner | undefined => {
    const participant = participants.find((p) => p.role === role);
    return participant ? { role, personRef: participant.id } : undefined;
  };
  const byName =
    ((name.includes("соза") || name.includes("супруг") || /co[-_\s]?borrow/.test(name)) &&
      first("co_borrower")) ||
    // An English "mortgagor" is the pledger; "mortgage" alone names the deal, not a person.
    ((name.includes("залогод") || name.includes("mortgagor")) && first("mortgagor"));
  return byName || { role: "borrower" };
}

/** The select option a recognised marital phrase stands for. */
const maritalOptions: Readonly<Record<string, string>> = {
  "не состоит в браке": "Холост/Не замужем",
  "состоит в браке": "Женат/Замужем",
  разведена: "Разведен(-а)",
  разведен: "Разведен(-а)",
  вдовец: "Вдовец/Вдова",
  вдова: "Вдовец/Вдова",
};

/**
 * A recognised value as the card field takes it: the marital phrases of a recognised page become
 * the option of the select that means the same; everything else is kept.
 */
export function recognisedValue(fieldId: string, value: string): string {
  if (fieldId === "marital_status") return maritalOptions[value.trim().toLowerCase()] ?? value;
  return value;
}

/** The keys of recognised values that may fill a field: all but the hints, in order. */
export function fillableKeys(extracted: Readonly<Record<string, string>>): string[] {
  return Object.keys(extracted).filter((key) => !isRecognitionHint(key));
}

/** The catalogue labels of keys, an unknown key standing for itself. */
export function fieldLabels(keys: readonly string[]): string[] {
  return keys.map((key) => fieldById(key)?.label ?? key);
}

/** What filling a values object with recognised values gives. */
export interface FillResult {
  /** The values after the fill (the same object when nothing was written). */
  values: Record<string, string>;
  /** Number of fields written. */
  applied: number;
  /** Labels of the written fields, in the order of the recognised values. */
  labels: string[];
  /** The written fields with their values as they now stand (brought into their usual form). */
  written: Record<string, string>;
}

/**
 * Fills the empty fields, and those still holding their sample value, with the recognised values
 * of catalogue fields (never the phone hint); when anything was written, every filled catalogue
 * field is brought into its usual form.
 */
export function fillFromRecognised(
  current: Readonly<Record<string, string>>,
  extracted: Readonly<Record<string, string>>,
): FillResult {
  const values: Record<string, string> = { ...current };
  const labels: string[] = [];
  const keys: string[] = [];
  for (const [key, raw] of Object.entries(extracted)) {
    const field = fieldById(key);
    if (!field || isRecognitionHint(key) || typeof raw !== "string" || raw === "") continue;
    const now = values[key] ?? "";
    if (now !== "" && now !== field.defaultValue) continue;
    values[key] = recognisedValue(key, raw);
    labels.push(field.label);
    keys.push(key);
  }
  if (labels.length === 0)
    return { values: current as Record<string, string>, applied: 0, labels, written: {} };
  for (const [key, value] of Object.entries(values)) {
    if (value !== "" && fieldById(key)) values[key] = formatFieldValue(key, value);
  }
  const written = Object.fromEntries(keys.map((key) => [key, values[key]]));
  return { values, applied: labels.length, labels, written };
}

/** The card document recorded for one import's reply. */
export function cardDocumentFromImport(
  reply: ImportResult,
  fileName: string,
  owner: DocumentOwner,
): CardDocument {
  const document = reply.document;
  const done = document.ocr_status === "done";
  const ocrText = typeof document.ocr_text === "string" ? document.ocr_text : "";
  const note = [reply.ocr_message ?? "", done ? `OCR · ${ocrText.length} симв.` : ""]
    .filter((part) => part !== "")
    .join(" · ");
  const doc: CardDocument = {
    id: document.id,
    name: fileName,
    status: done ? "ok" : "warn",
    note,
    ocrText,
    extracted: reply.extracted ?? {},
    filePath: document.file_path,
    role: owner.role,
  };
  if (owner.personRef !== undefined) doc.personRef = owner.personRef;
  if (typeof reply.preview_file === "string" && reply.preview_file !== "") {
    doc.previewFile = reply.preview_file;
  }
  return doc;
}
