// What the document dialog shows of one card document: the document itself (its picture as the
// program stored it, else the text recognised in it) and the reconciliation of the values
// recognised in that document with the card values of the document's owner. Nothing here is
// made up: a line exists only for a value the import found in the file, and an accepted value is
// exactly the value the import would have written into the card. A card value that the import
// took from this very document agrees with it by its making, so it is told as such, to be
// checked, and never as a match.
import type { CardDocument, ClientCard } from "@/lib/clients/clientCard";
import { recognisedValue, valueHolderOf } from "@/lib/clients/documentValues";
import { markedFrom, type ValueMarks } from "@/lib/clients/valueMarks";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { isRecognitionHint } from "@/lib/catalogue/recognisedFields";
import { formatFieldValue } from "@/lib/catalogue/fieldFormat";
import { pathFileName } from "@/lib/format/fileNames";
import { escapeHtml } from "@/lib/format/html";
import { phoneDigits } from "@/lib/format/phone";
import { sameDocumentNumber } from "./cardDocuments";

/** One line of the reconciliation: a recognised value and the card field it belongs to. */
export interface PreviewCheck {
  /** The field's catalogue label. */
  label: string;
  /** The value recognised in the document, in the form the card takes it. */
  docValue: string;
  fieldId: string;
}

/** State of one reconciliation line. */
export type CheckState = "ok" | "empty" | "diff";

/**
 * How a reconciliation line shows: its state, or "unchecked" for a card value taken from this
 * very document that nobody has checked.
 */
export type LineState = CheckState | "unchecked";

/** Whose card values a document is compared with, and whether values may go there. */
export interface DocumentOwnerValues {
  values: Readonly<Record<string, string>>;
  /** Which of those values were taken from documents and not yet checked. */
  marks?: Readonly<ValueMarks>;
  /** The participant whose values these are; absent for the borrower. */
  participantId?: string;
  /** False for a document marked "Прочее (не подставлять)": compared, never filled from. */
  fills: boolean;
}

/**
 * The request path under which the program serves a client's stored document pictures. The core
 * names it as kDocumentFilesPrefix in core/src/web/document_files.h; the core's `shared_facts`
 * test holds the two to each other.
 */
const documentFilesPath = "/document-files/";
/** Stored copies the web view can show as they are. */
const pictureExtension = /\.(png|jpe?g)$/i;

/**
 * The name, in the client's documents folder, of the picture that shows the document: the one
 * the import named, else (documents imported before pictures were named) a PNG or JPEG copy
 * itself; undefined when there is none (a TIFF, a PDF without its first-page picture).
 */
export function documentPictureName(
  doc: Pick<CardDocument, "previewFile" | "filePath">,
): string | undefined {
  if (typeof doc.previewFile === "string" && doc.previewFile !== "") return doc.previewFile;
  const name = pathFileName(doc.filePath ?? "");
  return pictureExtension.test(name) ? name : undefined;
}

/** The address of a stored document picture, on the page's own origin. */
export function documentPictureUrl(clientId: string, fileName: string): string {
  const path = `${documentFilesPath}${encodeURIComponent(clientId)}/${encodeURIComponent(fileName)}`;
  return new URL(path, document.baseURI).href;
}

const pageStyle = `@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { margin: 0; background: #fff; color: #111; font-family: "Golos Text", "DejaVu Sans", sans-serif; font-size: 13px; }
img { display: block; max-width: 100%; height: auto; margin: 0 auto; }
h1 { font-size: 12px; font-weight: 600; color: #555; margin: 10px 12px 6px; }
pre { margin: 0 12px 12px; white-space: pre-wrap; word-break: break-word; font-family: "DejaVu Sans Mono", monospace; font-size: 12px; line-height: 1.45; }
p { margin: 16px 12px; color: #555; }`;

/** The stylesheet and the body of the preview frame's page, apart for printing from the page. */
export interface PreviewPageParts {
  title: string;
  styles: string;
  bodyHtml: string;
}

/**
 * Where the page stands with a document's picture: still loading it, shown, or found missing. The
 * frame runs no script, so the page loads the picture itself first and tells the frame which.
 */
export type PictureState = "loading" | "shown" | "missing";

/** A document's picture: its address and how its loading went. */
export interface DocumentPicture {
  url: string;
  state: PictureState;
}

const recognisedTextHtml = (text: string): string =>
  `<h1>Распознанный текст</h1><pre>${escapeHtml(text)}</pre>`;

/**
 * The page of the preview frame: the document's picture once the page has loaded it (while it
 * loads, a line that says so; when it could not be loaded, a line that says why, then the text
 * recognised in the document), else the recognised text under the heading "Распознанный текст",
 * else a line that says why nothing can be shown. Every text is escaped; the page holds no
 * script.
 */
export function scanPageParts(
  title: string,
  picture: DocumentPicture | undefined,
  text: string,
): PreviewPageParts {
  let bodyHtml: string;
  if (picture?.state === "shown") {
    bodyHtml = `<img src="${escapeHtml(picture.url)}" alt="Не удалось показать файл документа">`;
  } else if (picture?.state === "loading") {
    bodyHtml = `<p>Загружаю картинку документа…</p>`;
  } else if (picture?.state === "missing") {
    // The file gone from the program's folder, or a picture stored before large ones got a
    // smaller copy, which the program does not serve whole.
    bodyHtml =
      `<p>Картинку документа не удалось загрузить: её нет в папке документов программы или она слишком велика, чтобы показать её целиком. Импортируйте файл заново — большой скан будет показан уменьшенным.</p>` +
      (text.trim() !== "" ? recognisedTextHtml(text) : "");
  } else if (text.trim() !== "") {
    bodyHtml = recognisedTextHtml(text);
  } else {
    bodyHtml = `<p>Показать документ здесь нельзя: картинки его страницы нет, а текст в нём не распознан. Файл сохранён в документах клиента.</p>`;
  }
  return { title, styles: pageStyle, bodyHtml };
}

/** The parts put together into the whole page the frame shows. */
export function wholePage(parts: PreviewPageParts): string {
  return (
    `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>${escapeHtml(parts.title)}</title>` +
    `<style>${parts.styles}</style></head><body>${parts.bodyHtml}</body></html>`
  );
}

/**
 * The reconciliation lines of a document: one per value the import recognised in it that belongs
 * to a catalogue field (never the phone hint, which fills no field), in the order found, each in
 * the form the import writes into the card (a marital phrase as its option, numbers and dates
 * formatted).
 */
export function documentChecks(doc: Pick<CardDocument, "extracted">): PreviewCheck[] {
  const checks: PreviewCheck[] = [];
  for (const [fieldId, raw] of Object.entries(doc.extracted ?? {})) {
    const field = fieldById(fieldId);
    if (!field || isRecognitionHint(fieldId) || typeof raw !== "string" || raw.trim() === "")
      continue;
    const docValue = formatFieldValue(fieldId, recognisedValue(fieldId, raw.trim()));
    checks.push({ label: field.label, docValue, fieldId });
  }
  return checks;
}

/**
 * The card values a document is compared with: those of the participant its role and
 * `personRef` name, else (the borrower's own, the object's, a participant since removed) the
 * borrower's. A document marked "other" is compared with the borrower's values and fills none.
 */
export function documentOwnerValues(
  doc: Pick<CardDocument, "role" | "personRef">,
  card: Pick<ClientCard, "values" | "instances" | "fromDocuments">,
): DocumentOwnerValues {
  const participants = card.instances ?? [];
  const holder = valueHolderOf(doc, participants);
  const participant = participants.find((p) => p.id === holder.participantId);
  if (participant) {
    return {
      values: participant.values ?? {},
      marks: participant.fromDocuments,
      participantId: participant.id,
      fills: true,
    };
  }
  return { values: card.values ?? {}, marks: card.fromDocuments, fills: holder.fills };
}

/**
 * True when a card value and a recognised value say the same: equal texts, a passport's series
 * and number by its digits (the card writes "45 01 445566", a page "4501 445566"), an amount of
 * money by its digits ("85000" and "85 000 ₽/мес").
 */
export function sameFieldValue(fieldId: string, a: string, b: string): boolean {
  if (sameDocumentNumber(fieldId, a, b)) return true;
  if (fieldById(fieldId)?.kind !== "money") return false;
  const digits = phoneDigits(a);
  return digits !== "" && digits === phoneDigits(b);
}

/**
 * How a recognised value stands against the owner's card value: "empty" when the card lacks it,
 * "ok" when both say the same (after trimming), "diff" otherwise.
 */
export function checkAgainstCard(
  check: PreviewCheck,
  values: Readonly<Record<string, string>>,
): CheckState {
  const raw = values[check.fieldId];
  const cardValue = typeof raw === "string" ? raw.trim() : "";
  if (cardValue === "") return "empty";
  return sameFieldValue(check.fieldId, cardValue, check.docValue.trim()) ? "ok" : "diff";
}

/**
 * How a line of document `docId` shows against its owner's values: as `checkAgainstCard` says,
 * except that a matching card value taken from this very document and not yet checked is
 * "unchecked" (it matches because the import put it there, which proves nothing).
 */
export function lineState(
  check: PreviewCheck,
  docId: string,
  owner: Pick<DocumentOwnerValues, "values" | "marks">,
): LineState {
  const state = checkAgainstCard(check, owner.values);
  if (state !== "ok") return state;
  const cardValue = owner.values[check.fieldId] ?? "";
  return markedFrom(owner.marks, check.fieldId, cardValue) === docId ? "unchecked" : "ok";
}
