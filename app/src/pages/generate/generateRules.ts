// The rules of the generation page that need no screen: the remembered bank selection per
// client, the readiness texts, which banks a build works on, its progress, the stage a finished
// package leads to, the PDF request of a bank and the pieces of a path the core answered with.
import { hasPack } from "@/lib/catalogue/bankPacks";
import type { ClientCard } from "@/lib/clients/clientCard";
import type { GenerateClientPdfInput } from "@/lib/bridge/commandApi";
import { buildAnketaSections, editionLine } from "@/lib/documents/generator";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import type { ClientStage } from "@/lib/catalogue/dealStages";
import { isObject } from "@/lib/bridge/json";
import type { ReadinessState } from "@/lib/clients/readiness";

/** Storage key of the selection store: client id → {selected, marked}. */
export const selectionKey = "vellumark-proto-selection-v1";

/**
 * One step of the build's progress: the package waits this long per chosen bank before it is
 * made, on purpose, so that the broker sees each bank being formed in its turn and can still change
 * the format on the way. About half a second is long enough to read a bank's name in the progress
 * line; shorter, the steps would flash past unread; longer, a package of many banks would keep the
 * broker waiting for nothing (every bank the program carries a pack of takes a few seconds already).
 */
export const PROGRESS_STEP_MS = 520;

/** The banks chosen for a client's package and the output format. */
export interface BankSelection {
  /** Bank id → chosen. */
  selected: Record<string, boolean>;
  /** True for the format "С пометками — для проверки". */
  marked: boolean;
}

/** Readiness texts of the bank rows. */
export const bankStateText: Readonly<Record<ReadinessState, string>> = {
  ready: "готов",
  missing: "нет данных: поля жёлтые",
  check: "подставлены значения — проверить",
  off: "пакет не подключён",
};

/** Badge classes of the readiness texts. */
export const bankStateBadge: Readonly<Record<ReadinessState, string>> = {
  ready: "badge-green",
  missing: "badge-yellow",
  check: "badge-blue",
  off: "badge-gray",
};

/** Every catalogue bank with a pack chosen, no other one; the plain format. */
export function defaultSelection(): BankSelection {
  const selected: Record<string, boolean> = {};
  for (const bank of bankCatalogue) selected[bank.id] = hasPack(bank.id);
  return { selected, marked: false };
}

function readStore(): Record<string, unknown> {
  const stored: unknown = JSON.parse(localStorage.getItem(selectionKey) ?? "{}");
  return isObject(stored) ? stored : {};
}

/**
 * The client's remembered selection laid over the default one; the default when nothing usable
 * is stored or the storage cannot be read.
 */
export function loadBankSelection(clientId: string): BankSelection {
  const fallback = defaultSelection();
  try {
    const entry = readStore()[clientId];
    if (!isObject(entry) || !isObject(entry.selected)) return fallback;
    const selected = { ...fallback.selected };
    for (const [id, on] of Object.entries(entry.selected)) {
      if (typeof on === "boolean") selected[id] = on;
    }
    return { selected, marked: entry.marked === true };
  } catch {
    return fallback;
  }
}

/** Remembers the client's selection; a storage that cannot be read or written keeps nothing. */
export function saveBankSelection(
  clientId: string,
  selected: Readonly<Record<string, boolean>>,
  marked: boolean,
): void {
  try {
    let all: Record<string, unknown>;
    try {
      all = readStore();
    } catch {
      all = {};
    }
    all[clientId] = { selected, marked };
    localStorage.setItem(selectionKey, JSON.stringify(all));
  } catch {
    // Not remembered; the page works on with the selection it shows.
  }
}

/** The selected banks that have a pack, in catalogue order: what every action works on. */
export function chosenBanks(selected: Readonly<Record<string, boolean>>): BankInfo[] {
  return bankCatalogue.filter((bank) => selected[bank.id] === true && hasPack(bank.id));
}

/** The number of steps a build takes: one per chosen bank, at least one. */
export function buildSteps(chosenCount: number): number {
  return Math.max(chosenCount, 1);
}

/** The percent shown under a build: 100 when done, else the steps taken so far. */
export function progressPercent(done: boolean, counter: number, chosenCount: number): number {
  if (done) return 100;
  return Math.round((counter / buildSteps(chosenCount)) * 100);
}

/**
 * Whether the chosen bank at `position` (from 0, catalogue order among the chosen) shows as
 * formed: once the counter has passed it, and always when the build is done.
 */
export function isFormed(
  runState: "idle" | "running" | "done",
  counter: number,
  position: number,
): boolean {
  if (runState === "idle") return false;
  return runState === "done" || counter > position;
}

/**
 * The stage a complete package moves the client to: "pack_ready" from the first two stages; a
 * deal that is further on keeps its stage, so a package printed again for a submitted, approved
 * or closed deal never moves it back.
 */
export function stageAfterPackage(stage: ClientStage): ClientStage {
  return stage === "new" || stage === "documents" ? "pack_ready" : stage;
}

/** The history line of a finished build. */
export function packageHistoryLine(complete: boolean, docCount: number, bankCount: number) {
  return complete
    ? `Пакет сформирован: ${docCount} документов для ${bankCount} банков`
    : `Черновой пакет: ${docCount} документов для ${bankCount} банков — обязательные поля не заполнены, этап «Пакет готов» не выставлен`;
}

/**
 * The PDF request of a bank's application form: the anketa's sections as titled label and value
 * rows. The sample values of the HTML marks stay out of it.
 */
export function pdfRequest(card: ClientCard, bank: BankInfo): GenerateClientPdfInput {
  return {
    client_id: card.id,
    bank_id: bank.id,
    bank_name: bank.name,
    form_note: editionLine(bank),
    sections: buildAnketaSections(card, bank).map((section) => ({
      title: section.title,
      rows: section.rows.map(({ label, value }) => ({ label, value })),
    })),
  };
}

function lastSeparator(path: string): number {
  return Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
}

/** The last component of a path, cut at its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

/**
 * The folder that holds a file: the path up to its last "/" or "\" (the root itself for a file
 * directly in it); null for a bare name.
 */
export function folderOf(path: string): string | null {
  const cut = lastSeparator(path);
  if (cut < 0) return null;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}
