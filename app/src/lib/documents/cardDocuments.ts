// The documents of a client card without the page: whose document a file is, the card document
// made from an import's reply, the labels that name a document's owner and the history line of
// an owner change. Pure functions of the card's data.
import {
  participantName,
  type CardDocument,
  type Participant,
  type ParticipantRole,
} from "@/lib/clients/clientCard";
import type { DocumentRecord, ImportResult, StoredDocument } from "@/lib/bridge/commandApi";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { samePassportNumber } from "@/lib/catalogue/fieldFormat";
import { isRecognitionHint } from "@/lib/catalogue/recognisedFields";
import { isObject } from "@/lib/bridge/json";
import { pathFileName } from "@/lib/format/fileNames";

/** Whom a file's name says its document is of: a spouse, a co-borrower or a mortgagor. */
export type NamedHolder = "spouse" | "co_borrower" | "mortgagor";

/** Whose document a file is: the borrower, or a participant by id. */
export interface DocumentOwner {
  role: "borrower" | ParticipantRole;
  personRef?: string;
  /**
   * Set for a document the borrower holds only because the card has no participant of the kind
   * its file's name names: the values found in it are someone else's, to be offered, never
   * filled in.
   */
  namedFor?: NamedHolder;
}

/** The lower-case word for a participant's role, as history lines and badges write it. */
export function roleWord(role: ParticipantRole): string {
  return role === "co_borrower" ? "созаёмщик" : "залогодатель";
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
 * How the history names a document's owner: "заёмщик", "объект", "прочее", or a participant's
 * role word with its name, else its number.
 */
export function ownerHistoryName(
  doc: Pick<CardDocument, "role" | "personRef">,
  participants: readonly Participant[],
): string {
  if (doc.role === "co_borrower" || doc.role === "mortgagor") {
    const participant = participants.find((p) => p.id === doc.personRef);
    if (!participant) return "заёмщик";
    const name = participantName(participant);
    const number = positionInRole(participants, participant.id);
    return `${roleWord(participant.role)} ${name !== "" ? name : number}`;
  }
  return documentOwnerLabel(doc, participants) ?? "заёмщик";
}

/**
 * The history line of a document given to another owner, saying which fields went with it:
 * moved (left the previous owner and filled the new one), taken (left the previous owner only)
 * and given (filled on the new owner only). Undefined when no field changed.
 */
export function ownerMoveLine(
  docName: string,
  from: string,
  to: string,
  taken: Readonly<Record<string, string>>,
  given: Readonly<Record<string, string>>,
): string | undefined {
  const movedKeys = Object.keys(taken).filter((key) => key in given);
  const takenKeys = Object.keys(taken).filter((key) => !(key in given));
  const givenKeys = Object.keys(given).filter((key) => !(key in taken));
  const parts = [
    [movedKeys, "перенесены поля"],
    [takenKeys, "убраны у прежнего владельца"],
    [givenKeys, "подставлены новому владельцу"],
  ] as const;
  const said = parts
    .filter(([keys]) => keys.length > 0)
    .map(([keys, words]) => `${words}: ${fieldLabels(keys).join(", ")}`);
  if (said.length === 0) return undefined;
  return `Документ «${docName}» передан: ${from} → ${to}; ${said.join("; ")}`;
}

/**
 * True when two values of a document number are the same number: a passport's series and number
 * by its own rule (the card's form and a recognised page's name one passport), any other as the
 * same text.
 */
export function sameDocumentNumber(fieldId: string, a: string, b: string): boolean {
  return fieldId === "passport_series" ? samePassportNumber(a, b) : a === b;
}

/**
 * Whom a file's name says its document is of, in any letter case, in the order the owner guess
 * tries them: a spouse ("супруг" in any of its forms), a co-borrower ("созаёмщик" and its
 * abbreviations, "co-borrower" in its English spellings), a mortgagor ("залогодатель" and its
 * abbreviations, "mortgagor"); none for a name that names nobody else. A word that only holds the
 * letters names nobody: a timber firm's "Лесозаготовка", the lender's "залогодержатель", the
 * deal's "mortgage".
 */
export function holdersNamedByFile(fileName: string): NamedHolder[] {
  const name = fileName.toLowerCase();
  const named: NamedHolder[] = [];
  if (name.includes("супруг")) named.push("spouse");
  // "соза" begins a word ("Созаемщик", "соза_паспорт"); "созаёмщик" counts wherever it stands.
  else if (/(?:^|[^а-яё])соза|со-?за[её]мщ|co[-_\s]?borrow/.test(name)) named.push("co_borrower");
  if (/залогод(?!ерж)|mortgagor/.test(name)) named.push("mortgagor");
  return named;
}

/** The participant's role a holder named by a file's name takes on the card. */
const namedRoles: Readonly<Record<NamedHolder, ParticipantRole>> = {
  spouse: "co_borrower",
  co_borrower: "co_borrower",
  mortgagor: "mortgagor",
};

/**
 * Whose document a file is: a participant whose INN, SNILS or passport equals the one found in
 * the file; else the first co-borrower (for a spouse's or a co-borrower's name) or mortgagor that
 * the file's name names; else the borrower, noting whom the name named when the card has nobody
 * of that kind.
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
  const named = holdersNamedByFile(fileName);
  for (const holder of named) {
    const role = namedRoles[holder];
    const participant = participants.find((p) => p.role === role);
    if (participant) return { role, personRef: participant.id };
  }
  return named.length > 0 ? { role: "borrower", namedFor: named[0] } : { role: "borrower" };
}

/** How a notice names a holder named by a file's name, and the participant the card lacks. */
const namedHolderWords: Readonly<Record<NamedHolder, { whose: string; lacking: string }>> = {
  spouse: { whose: "супруга(-и)", lacking: "созаёмщика" },
  co_borrower: { whose: "созаёмщика", lacking: "созаёмщика" },
  mortgagor: { whose: "залогодателя", lacking: "залогодателя" },
};

/**
 * Why an import filled none of the borrower's fields although it found values: the file's name
 * says the document is someone else's and the card has nobody of that kind. `offered` tells
 * whether "Принять из OCR" offers any of them for the broker to take after checking.
 */
export function namedForSomeoneElseText(
  fileName: string,
  named: NamedHolder,
  offered: boolean,
): string {
  const { whose, lacking } = namedHolderWords[named];
  const reason = `«${fileName}» — по имени файла документ ${whose}, а ${lacking} в карточке нет.`;
  return offered
    ? `${reason} Поля заёмщика не заполнены: проверьте значения и примите нужные кнопкой «Принять из OCR».`
    : `${reason} Поля заёмщика не заполнены.`;
}

/** The text values of recognised values as the core sent them; anything else is left out. */
export function extractedOf(value: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!isObject(value)) return out;
  for (const [key, v] of Object.entries(value)) if (typeof v === "string") out[key] = v;
  return out;
}

/** The keys of recognised values that may fill a field: all but the hints, in order. */
export function fillableKeys(extracted: Readonly<Record<string, string>>): string[] {
  return Object.keys(extracted).filter((key) => !isRecognitionHint(key));
}

/** The catalogue labels of keys, an unknown key standing for itself. */
export function fieldLabels(keys: readonly string[]): string[] {
  return keys.map((key) => fieldById(key)?.label ?? key);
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

/**
 * The outcome of a finished import as its stored status tells it, for a document the card gets
 * back from its row; the import's own message (with a failure's cause) was in the reply only.
 */
const storedOutcomes: Readonly<Record<string, string>> = {
  done: "Распознано",
  empty: "Файл распознан, но текст не найден",
  failed: "OCR не прошёл",
  unavailable: "файл сохранён без распознавания",
};

/**
 * The client's stored documents that the card does not list although their import finished: the
 * program ended between the import's reply and the card's save. A row still "pending" is an
 * import under way (or one the next start takes back) and is left out, and so is a row of
 * another client. The card never drops a document, so a finished row it lacks was never on it.
 */
export function documentsMissingFromCard(
  docs: readonly Pick<CardDocument, "id">[],
  stored: readonly DocumentRecord[],
  clientId: string,
): DocumentRecord[] {
  const listed = new Set(docs.map((d) => d.id));
  const seen = new Set<string>();
  return stored.filter((record) => {
    const missing =
      record.client_id === clientId &&
      record.ocr_status in storedOutcomes &&
      !listed.has(record.id) &&
      !seen.has(record.id);
    seen.add(record.id);
    return missing;
  });
}

/**
 * The card document for a stored row that no card lists, as its import would have recorded it:
 * named as the file imported (the stored copy's name for a row from before names were kept), with
 * the values and the picture the core read again, its owner guessed as an import guesses it. Its
 * values are only on offer: they were never taken into the card.
 */
export function cardDocumentFromStored(
  record: StoredDocument,
  participants: readonly Participant[],
): CardDocument {
  const name =
    typeof record.source_name === "string" && record.source_name !== ""
      ? record.source_name
      : pathFileName(record.file_path);
  const extracted = extractedOf(record.extracted);
  const reply: ImportResult = {
    document: record,
    extracted,
    ocr_engine: "",
    ocr_message: storedOutcomes[record.ocr_status] ?? "",
    preview_file: typeof record.preview_file === "string" ? record.preview_file : "",
  };
  return cardDocumentFromImport(reply, name, guessDocumentOwner(name, extracted, participants));
}
