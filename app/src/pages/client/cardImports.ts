// How files reach one client's card: the import picker, the client's folder on disk and files
// dropped on the window. Every road ends in one import: the core stores and recognises the file,
// the card records the document, guesses whose it is and fills the empty fields from the values
// found. A document the borrower holds only because the card lacks the spouse, co-borrower or
// mortgagor its file's name names fills nothing: its values are someone else's, and wait on the
// offer for the broker to check and take. Each step reads the card as the store holds it at that
// moment, so files of one batch, and whatever the broker types meanwhile, all stay in the card.
//
// An import whose reply never reached the card (the program ended before the card was saved) is
// put on the card when it opens next, from the core's record of it, before the client's folder is
// looked through: the folder's file is then known by name and not imported twice. So is the folder
// made for a new client whose link the card never saved, before that look, which needs it.
//
// One `CardImports` serves the card page of one client; the page shows its state (busy, the last
// extraction, whether files are dragged over the window).
import { toast } from "sonner";

import {
  cardDocumentFromImport,
  cardDocumentFromStored,
  documentsMissingFromCard,
  extractedOf,
  fieldLabels,
  fillableKeys,
  guessDocumentOwner,
  namedForSomeoneElseText,
  roleWord,
} from "@/lib/documents/cardDocuments";
import {
  acceptableKeys,
  fillFromRecognised,
  valueHolderOf,
  type FillResult,
} from "@/lib/clients/documentValues";
import { recoverFolderLink } from "@/lib/clients/clientFolderLink";
import {
  appendHistory,
  fillFromDocument,
  findCard,
  updateCard,
  whenCardStored,
} from "@/lib/clients/clientStore";
import {
  errorText,
  importAndOcr,
  listClientFolder,
  listDocuments,
  pickImportFile,
  takeDroppedFiles,
  type FileToken,
  type ImportResult,
  type StoredDocument,
} from "@/lib/bridge/commandApi";
import { isObject } from "@/lib/bridge/json";
import { noteMoment } from "@/lib/bridge/testMoments";
import { trackEvent } from "@/lib/support/usageEvents";
import type { WindowDropEvent } from "@/lib/bridge/windowDrops";

/** Where recognised values go: the borrower, or one participant by id. */
export type FillTarget = { participantId?: string };

/** What the page shows of the imports. */
export interface ImportState {
  /** True while a picked file, a folder scan or a batch of dropped files is imported. */
  busy: boolean;
  /** True while the open dialog of the import button waits for the broker's choice. */
  picking: boolean;
  /**
   * The values of the last import that found something to fill. They go to the owner the card
   * now names for their document, which the broker may have changed since.
   */
  lastExtraction?: Record<string, string>;
  /** The id of the document `lastExtraction` was recognised in. */
  lastDocumentId?: string;
  /** True while files are dragged over the window. */
  dragOver: boolean;
}

/**
 * Delay after the card opens before its folder is looked through. The look lists the folder (a
 * file token for each file) and may start imports, whose recognition keeps the machine busy: it
 * waits until the card has drawn itself and the broker has started to read, and a card only
 * passed through on the way to another one (opened and left within a second) never starts it.
 * Shorter, the look would compete with the card's first drawing; longer, the files new in the
 * folder would show up later.
 */
export const folderScanDelayMs = 1200;
/**
 * The pause before each ask for the dropped files, and the most asks. The core queues the files
 * of a drop before it tells the page, so the first answer holds them; the further asks give a
 * hand-off that comes late half a second before the drop counts as one of no file the card can
 * import ("Неподдерживаемые файлы", which is also what a drop of only other types ends with).
 * Fewer or shorter, a slow hand-off would be told as unsupported files and its files wait for
 * the next card; more or longer, that notice would come later.
 */
export const dropPollMs = 50;
export const dropPollTries = 10;
/**
 * How long the notice stays that tells why an import found values and filled none of them (its
 * file's name says the document is someone else's): two sentences, which the broker must read to
 * know that the empty fields are meant and the values wait for checking. Shorter, as short as the
 * usual notices, it goes before it is read; longer, it keeps covering the corner of the card it
 * stands over after it has been read.
 */
export const namedForSomeoneElseNoticeMs = 10_000;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** File tokens of a command's reply; anything that is not one is left out. */
function tokensOf(value: unknown): FileToken[] {
  return Array.isArray(value)
    ? value.filter(
        (t): t is FileToken =>
          isObject(t) && typeof t.name === "string" && typeof t.token === "string",
      )
    : [];
}

/** Document records of a command's reply; anything that is not one is left out. */
function recordsOf(value: unknown): StoredDocument[] {
  return Array.isArray(value)
    ? value.filter(
        (r): r is StoredDocument =>
          isObject(r) &&
          ["id", "client_id", "ocr_status", "file_path", "ocr_text"].every(
            (key) => typeof r[key] === "string",
          ),
      )
    : [];
}

function checkedReply(reply: unknown): ImportResult {
  const document = isObject(reply) ? reply.document : undefined;
  if (!isObject(document) || typeof document.id !== "string") throw "ответ импорта без документа";
  return reply as ImportResult;
}

export class CardImports {
  private state: ImportState = { busy: false, picking: false, dragOver: false };
  private readonly listeners = new Set<() => void>();
  private scanTimer: ReturnType<typeof setTimeout> | undefined;
  /** Settles once the imports the card never heard of are on it (see `recoverFinishedImports`). */
  private recovered: Promise<void> = Promise.resolve();
  /** Settles once a folder made for the client but never linked is linked (see `start`). */
  private folderLinked: Promise<void> = Promise.resolve();
  /** Dropped files still to import, with the counts of the batch they belong to. */
  private dropBatch: { files: FileToken[]; total: number; imported: number } | null = null;
  /** Drop events heard while the dropped-files queue was being asked. */
  private pendingDrops = 0;
  private taking = false;
  /**
   * The look at the client's folder under way, and whether the broker asked for its answer: a
   * click on "Считать папку" that lands as the card's own quiet look starts, before the button
   * shows it busy, is answered by that look instead of being lost.
   */
  private folderLook: { answerWanted: boolean } | null = null;

  constructor(private readonly clientId: string) {}

  /** The current state; a new object after every change. */
  readonly getState = (): ImportState => this.state;

  /** Adds a listener of state changes; returns the function that removes it. */
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ImportState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /**
   * The card opened: puts on it at once the finished imports it lacks and the folder made for its
   * client that it never linked, and starts the quiet look through the client's folder a moment
   * later.
   */
  start(): void {
    this.folderLinked = this.recoverFolderLink().finally(() =>
      noteMoment(`folder-link-recovered:${this.clientId}`),
    );
    this.recovered = this.recoverFinishedImports().finally(() =>
      noteMoment(`documents-recovered:${this.clientId}`),
    );
    this.scanTimer = setTimeout(() => {
      this.scanTimer = undefined;
      void this.folderLinked
        .then(() => this.scanClientFolder(true))
        .finally(() => noteMoment(`folder-scan:${this.clientId}`));
    }, folderScanDelayMs);
  }

  /**
   * Links the folder the core made for the client when the card never heard of it (the program
   * stopped after the folder was made and before the card was saved with its link), and says so.
   */
  private async recoverFolderLink(): Promise<void> {
    const path = await recoverFolderLink(this.clientId);
    if (path === undefined) return;
    toast("Папка клиента возвращена в карточку", {
      description: `${path} — папка была создана, но программа закрылась до сохранения карточки.`,
    });
  }

  /**
   * Puts on the card every document of the client whose import the core finished but whose card
   * was never saved with it (the program was killed, or the power cut, in between), as the core
   * recorded it, and saves the card. Its values are not filled in: the broker was never told of
   * the import, and a field may have been typed since; they stay on offer in the document's
   * checks and, for the latest such document, through "Принять из OCR". A document the card
   * lists already, and an import still under way, are left alone. When the documents cannot be
   * listed the card stays as it is; the next opening tries again.
   */
  async recoverFinishedImports(): Promise<void> {
    let stored: StoredDocument[];
    try {
      stored = recordsOf(await listDocuments(this.clientId));
    } catch {
      return;
    }
    // The card as it is now: an import answered meanwhile has put its document there itself.
    const card = findCard(this.clientId);
    if (!card) return;
    const missing = documentsMissingFromCard(card.docs, stored, this.clientId);
    if (missing.length === 0) return;
    const docs = missing.map((record) => cardDocumentFromStored(record, card.instances ?? []));
    updateCard(this.clientId, { docs: [...card.docs, ...docs] });
    for (const doc of docs) {
      appendHistory(
        this.clientId,
        `Документ «${doc.name}» возвращён в карточку: импорт завершился, но карточка не успела сохраниться`,
      );
    }
    // Their values stay on offer as an import's do: "Принять из OCR" for the latest of them.
    const offered = [...docs].reverse().find((doc) => fillableKeys(doc.extracted).length > 0);
    if (offered && !this.state.lastExtraction)
      this.set({ lastExtraction: offered.extracted, lastDocumentId: offered.id });
    const one = docs.length === 1;
    toast(
      one ? "Документ возвращён в карточку" : `Документы возвращены в карточку: ${docs.length}`,
      {
        description: `${docs.map((d) => d.name).join(", ")} — импорт завершился, но программа закрылась до сохранения карточки. Поля из ${one ? "него" : "них"} не подставлены: сверьте ${one ? "документ" : "документы"} с карточкой.`,
      },
    );
  }

  /** The card page went away: the folder look that has not started yet is cancelled. */
  stop(): void {
    if (this.scanTimer !== undefined) clearTimeout(this.scanTimer);
    this.scanTimer = undefined;
  }

  /**
   * Imports one file and records it in the card; rejects with the failure's text when the core
   * refuses the import (the card is then unchanged).
   */
  async importDocument(file: FileToken): Promise<void> {
    trackEvent("doc-import");
    // A card made a moment ago is unknown to the database until its first save.
    await whenCardStored(
      this.clientId,
      "файл не добавлен. Повторите импорт, когда карточка сохранится.",
    );
    const reply = checkedReply(await importAndOcr(this.clientId, file.token));
    const card = findCard(this.clientId);
    if (!card) return;
    const message = typeof reply.ocr_message === "string" ? reply.ocr_message : "";
    const extracted = extractedOf(reply.extracted);
    const owner = guessDocumentOwner(file.name, extracted, card.instances ?? []);
    const doc = cardDocumentFromImport(
      { ...reply, ocr_message: message, extracted },
      file.name,
      owner,
    );
    updateCard(this.clientId, { docs: [...card.docs.filter((d) => d.id !== doc.id), doc] });
    appendHistory(
      this.clientId,
      `Импортирован «${file.name}» — ${message}` +
        (owner.role === "borrower" ? "" : ` (роль: ${roleWord(owner.role)})`),
    );

    const fillable = fillableKeys(extracted);
    if (fillable.length === 0) {
      this.set({ lastExtraction: undefined, lastDocumentId: undefined });
      (doc.status === "ok" ? toast.success : toast)(message, { description: file.name });
      return;
    }
    this.set({ lastExtraction: extracted, lastDocumentId: doc.id });
    if (owner.namedFor !== undefined) {
      // Someone else's values: the borrower's fields take them only when the broker, having
      // checked them, accepts them.
      const offered = acceptableKeys(findCard(this.clientId) ?? card, doc.id, extracted);
      toast(message, {
        description: namedForSomeoneElseText(file.name, owner.namedFor, offered.length > 0),
        duration: namedForSomeoneElseNoticeMs,
      });
      return;
    }
    const target: FillTarget = owner.personRef ? { participantId: owner.personRef } : {};
    const result = this.fill(target, extracted, doc.id);
    if (result.applied > 0) {
      appendHistory(this.clientId, `Авто-подстановка полей: ${result.applied}`);
      toast.success(`${message} · подставлено ${result.applied}`, {
        description: result.labels.join(", "),
      });
    } else {
      toast.success(message, {
        description: `Найдено: ${fieldLabels(fillable).join(", ")}. Уже заполнено — «Принять из OCR» перезапишет дефолты.`,
      });
    }
  }

  /**
   * Fills the target's empty and sample-valued fields with the values recognised in document
   * `docId`, in the store; the fields written are marked as taken from it, to be checked.
   */
  private fill(target: FillTarget, extracted: Record<string, string>, docId: string): FillResult {
    const card = findCard(this.clientId);
    const none: FillResult = { values: {}, applied: 0, labels: [], written: {} };
    if (!card) return none;
    const participant =
      target.participantId === undefined
        ? undefined
        : card.instances?.find((p) => p.id === target.participantId);
    if (target.participantId !== undefined && !participant) return none;
    const person = participant ?? card;
    const result = fillFromRecognised(person.values, extracted, person.confirmedSamples);
    if (result.applied > 0)
      fillFromDocument(this.clientId, participant?.id, result.values, result.written, docId);
    return result;
  }

  /**
   * "Принять из OCR": the last extraction once more into the fields still empty or sample-valued
   * of the owner its document has now; nothing for a document that fills nobody's fields.
   */
  acceptFromOcr(): void {
    const { lastExtraction, lastDocumentId } = this.state;
    const card = findCard(this.clientId);
    const doc = card?.docs.find((d) => d.id === lastDocumentId);
    if (!card || !doc || !lastExtraction) return;
    const holder = valueHolderOf(doc, card.instances ?? []);
    if (!holder.fills) return;
    const result = this.fill(holder, lastExtraction, doc.id);
    appendHistory(this.clientId, `Принято полей из OCR: ${result.applied}`);
    toast.success(`Принято полей: ${result.applied}`, {
      description:
        result.applied > 0 ? result.labels.join(", ") : "Все найденные поля уже заполнены",
    });
  }

  /** True while an import runs or the open dialog waits: nothing else starts then. */
  private occupied(): boolean {
    return this.state.busy || this.state.picking;
  }

  /**
   * The import button: one file from the open dialog. The card says it is recognising only once
   * a file is chosen; while the dialog is open the button only waits.
   */
  async pickAndImport(): Promise<void> {
    if (this.occupied()) return;
    this.set({ picking: true });
    try {
      const file = await pickImportFile();
      this.set({ picking: false, busy: Boolean(file) });
      if (file) await this.importDocument(file);
    } catch (reason) {
      toast.error("Импорт не удался", { description: errorText(reason) });
    } finally {
      this.set({ busy: false, picking: false });
      void this.runDroppedFiles();
    }
  }

  /** Imports the files of the client's folder that the card has no document of yet. */
  async scanClientFolder(silent: boolean): Promise<void> {
    if (this.occupied()) {
      if (!silent && this.folderLook) this.folderLook.answerWanted = true;
      return;
    }
    const folder = findCard(this.clientId)?.folderLink;
    if (!folder) {
      if (!silent)
        toast("Папка клиента не создана", {
          description:
            "Укажите папку клиентов в Настройках — папка создаётся автоматически при заведении клиента.",
        });
      return;
    }
    const look = { answerWanted: !silent };
    this.folderLook = look;
    this.set({ busy: true });
    try {
      // A file of the folder whose import finished unrecorded is known by name once it is back.
      await this.recovered;
      const listed = tokensOf(await listClientFolder(folder));
      const known = new Set(
        (findCard(this.clientId)?.docs ?? []).map((d) => String(d.name).toLowerCase()),
      );
      const fresh = listed.filter((file) => !known.has(file.name.toLowerCase()));
      if (fresh.length === 0) {
        if (look.answerWanted)
          toast("Новых файлов в папке нет", { description: "Все документы уже распознаны." });
        return;
      }
      if (silent)
        toast(`Новые файлы в папке: ${fresh.length}`, {
          description: "Распознаю и подставляю поля…",
        });
      let imported = 0;
      for (const file of fresh) {
        try {
          await this.importDocument(file);
          imported += 1;
        } catch {
          // counted out in the closing notice
        }
      }
      toast.success(`Обработано из папки клиента: ${imported} из ${fresh.length}`);
    } catch (reason) {
      if (look.answerWanted)
        toast.error("Не удалось прочитать папку", { description: errorText(reason) });
    } finally {
      this.folderLook = null;
      this.set({ busy: false });
      void this.runDroppedFiles();
    }
  }

  /** A drag event of the window while this card shows. */
  readonly onDropEvent = (event: WindowDropEvent): void => {
    if (event.type === "enter" || event.type === "over") {
      if (!this.state.dragOver) this.set({ dragOver: true });
      return;
    }
    if (this.state.dragOver) this.set({ dragOver: false });
    if (event.type === "drop") void this.takeDroppedFiles();
  };

  /**
   * Takes the dropped files out of the core's queue at every drop, busy or not, so that they can
   * only ever land in this card; they join the batch under way, or wait for the running import.
   */
  private async takeDroppedFiles(): Promise<void> {
    this.pendingDrops += 1;
    if (this.taking) return;
    this.taking = true;
    let tookAny = false;
    try {
      while (this.pendingDrops > 0) {
        this.pendingDrops = 0;
        let files: FileToken[] = [];
        for (let i = 0; i < dropPollTries && files.length === 0; i++) {
          await sleep(dropPollMs);
          files = tokensOf(await takeDroppedFiles().catch(() => []));
        }
        if (files.length > 0) {
          tookAny = true;
          this.queueDroppedFiles(files);
        } else if (!tookAny) {
          // A drop heard while the queue was asked usually came in the same answer.
          toast("Неподдерживаемые файлы", {
            description: "Принимаются: pdf, jpg, jpeg, png, tif, tiff — как и в «Считать папку».",
          });
        }
      }
    } finally {
      this.taking = false;
    }
  }

  private queueDroppedFiles(files: FileToken[]): void {
    if (this.dropBatch) {
      this.dropBatch.files.push(...files);
      this.dropBatch.total += files.length;
    } else {
      this.dropBatch = { files: [...files], total: files.length, imported: 0 };
    }
    void this.runDroppedFiles();
  }

  /** Imports the dropped files one after another, once nothing else runs. */
  private async runDroppedFiles(): Promise<void> {
    const batch = this.dropBatch;
    if (this.occupied() || !batch) return;
    this.set({ busy: true });
    try {
      while (batch.files.length > 0) {
        const file = batch.files.shift()!;
        try {
          await this.importDocument(file);
          batch.imported += 1;
        } catch {
          // counted out in the closing notice
        }
      }
      toast.success(`Добавлено файлов: ${batch.imported} из ${batch.total}`, {
        description: "Перетащено в документы этого клиента.",
      });
    } finally {
      this.dropBatch = null;
      this.set({ busy: false });
    }
  }
}
