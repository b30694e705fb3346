// The one way the page talks to the core: a generic invoke over the shell's bridge and one thin
// wrapper per command. Wrappers build the argument object and return the bridge's promise; they
// neither check nor convert replies. A failure is the promise's rejection with the core's message
// text, which callers show as text. Every command named here is one of the core's table
// (core/src/commands/command_table.cpp), as the core's `shared_facts` test checks.
import { shellBridge } from "./bridge";
import { serverOrigin } from "./serverOrigin";
import type { SettingKey } from "./settingKeys";
import { noteMoment } from "./testMoments";

/**
 * The stage of a client's deal as the core stores and sends it, in board order. The core names the
 * same stages in core/src/model/records.cpp; its `shared_facts` test holds the two to each other.
 */
export type ClientStage = "new" | "documents" | "pack_ready" | "submitted" | "approved" | "deal";

/** One client as the core stores and sends it. */
export interface Client {
  id: string;
  stage: ClientStage;
  created_at: string;
  updated_at: string;
  profile: Record<string, unknown>;
}

/** One imported document. */
export interface DocumentRecord {
  id: string;
  client_id: string;
  document_type: string;
  file_path: string;
  file_hash: string;
  ocr_status: string;
  expires_at: string | null;
  ocr_text: string;
  /** The name of the file imported; "" for documents stored before names were kept. */
  source_name?: string;
}

export interface ImportResult {
  document: DocumentRecord;
  extracted: Record<string, string>;
  ocr_engine: string;
  ocr_message: string;
  /** The picture that shows the document in the client's documents folder; "" when none. */
  preview_file?: string;
}

export interface AppInfo {
  name: string;
  version: string;
  platform: string;
}

export interface StorageStatus {
  database_path: string;
  schema_version: number;
}

/** What the core is doing with the database while the start's first command waits. */
export interface StorageState {
  /** A check of the database before its schema steps is under way (it may take minutes). */
  checking: boolean;
}

/** A file the user chose, seen by the page only through its one-time token. */
export interface FileToken {
  name: string;
  token: string;
}

export interface PrinterInfo {
  name: string;
  is_default: boolean;
}

export interface UpdateManifest {
  version: string;
  url: string;
  sha256: string;
  signature: string;
  released_at: string;
  notes: string;
}

export interface LoadedPack {
  path: string;
  payload: string;
  sha256: string;
  original: string | null;
}

export interface SyncedPack {
  bank_id: string;
  version: string;
  edition: string | null;
}

export interface GenerateClientPdfInput {
  client_id: string;
  bank_id: string;
  bank_name: string;
  form_note: string;
  sections: { title: string; rows: { label: string; value: string }[] }[];
}

/** Address of the bank-pack mirror on the maker's server, without a trailing slash. */
export const packMirrorBase = `${serverOrigin}/promo/bankpack`;

/** True when the page runs inside the program's window (the shell's bridge is present). */
export function isDesktop(): boolean {
  try {
    return shellBridge() !== undefined;
  } catch {
    return false;
  }
}

/** The text of a failure: a command's rejection is its text already, an error gives its message. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/**
 * Sends one command with its argument object (empty when none is given). Resolves with the JSON
 * reply (null for a command that replies nothing); rejects with the failure's message text.
 */
export function invokeCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(`команда ${cmd} доступна только в окне программы`);
  try {
    // The bridge already rejects with text; anything else is turned into its message so that
    // callers can always show the rejection as it is.
    return bridge.invoke(cmd, args).then(
      (reply) => {
        noteMoment(`answered:${cmd}`);
        return reply as T;
      },
      (reason: unknown) => {
        noteMoment(`answered:${cmd}`);
        return Promise.reject(errorText(reason));
      },
    );
  } catch (error) {
    return Promise.reject(errorText(error));
  }
}

/** Absent (undefined or null) travels as an explicit JSON null. */
const orNull = <T>(value: T | null | undefined): T | null => (value === undefined ? null : value);

/** A picker's rejection (cancelled dialog, refused folder, any failure) means nothing chosen. */
const orNothing = <T>(promise: Promise<T>): Promise<T | null> => promise.catch(() => null);

export const getAppInfo = () => invokeCommand<AppInfo>("get_app_info");

export const initializeStorage = () => invokeCommand<StorageStatus>("initialize_storage");

export const getStorageState = () => invokeCommand<StorageState>("get_storage_state");

export const upsertClient = (id: string, stage: ClientStage, profile: unknown) =>
  invokeCommand<Client>("upsert_client", { input: { id, stage, profile } });

export const listClients = () => invokeCommand<Client[]>("list_clients");

export const changeClientStage = (clientId: string, stage: ClientStage) =>
  invokeCommand<Client>("change_client_stage", { input: { client_id: clientId, stage } });

// The core always chooses the document id.
export const importAndOcr = (clientId: string, sourceToken: string) =>
  invokeCommand<ImportResult>("import_and_ocr", {
    input: { client_id: clientId, source_token: sourceToken, document_id: null },
  });

/**
 * A stored document as `list_documents` gives it: its record, with what its import's reply gave
 * beside it, read again by the core.
 */
export interface StoredDocument extends DocumentRecord {
  /** The values found in a recognised document's text, by field id; {} for the others. */
  extracted?: Record<string, string>;
  /** The picture that shows the document, as the import named it; "" when none. */
  preview_file?: string;
}

/** One event the core recorded for a client. */
export interface AuditEvent {
  id: string;
  client_id: string | null;
  action: string;
  /** The JSON text of the event's details. */
  details: string;
  created_at: string;
}

/** What the core recorded for a client (a stage move, a folder made for it), oldest first. */
export const listAuditEvents = (clientId: string) =>
  invokeCommand<AuditEvent[]>("list_audit_events", { clientId });

/** The documents the core stores for a client, finished or not, in text order of their ids. */
export const listDocuments = (clientId: string) =>
  invokeCommand<StoredDocument[]>("list_documents", { clientId });

export const pickImportFile = () => orNothing(invokeCommand<FileToken>("pick_import_file"));

export const takeDroppedFiles = () => invokeCommand<FileToken[]>("take_dropped_files");

export const generateClientPdf = (input: GenerateClientPdfInput) =>
  invokeCommand<string>("generate_client_pdf", { input });

// Without a token the core makes an automatic copy into its backups folder.
export const backupDatabase = (targetToken?: string | null) =>
  invokeCommand<string>("backup_database", { targetToken: orNull(targetToken) });

export const pickBackupTarget = () => orNothing(invokeCommand<string>("pick_backup_target"));

/** Restores the database from the chosen copy; resolves with what became of the old one. */
export const restoreDatabase = (sourceToken: string) =>
  invokeCommand<string>("restore_database", { input: { source_token: sourceToken } });

export const pickRestoreFile = () => orNothing(invokeCommand<string>("pick_restore_file"));

export const getSetting = (key: SettingKey) => invokeCommand<string | null>("get_setting", { key });

export const setSetting = (key: SettingKey, value: string) =>
  invokeCommand<null>("set_setting", { key, value });

export const openInExplorer = (path: string) => invokeCommand<null>("open_in_explorer", { path });

export const listPrinters = () => invokeCommand<PrinterInfo[]>("list_printers");

export const setDefaultPrinterCmd = (name: string) =>
  invokeCommand<string | null>("set_default_printer_cmd", { name });

/** The window's print of the page; resolves once it has ended: true when printed, false when cancelled. */
export const printPageCmd = () => invokeCommand<boolean>("print_page");

export const pickClientsFolder = () => orNothing(invokeCommand<string>("pick_clients_folder"));

export const openExternalUrl = (url: string) => invokeCommand<null>("open_external_url", { url });

/** Makes the new client's folder and records it for the client, who must be stored already. */
export const createClientFolder = (baseName: string, clientId: string) =>
  invokeCommand<string>("create_client_folder", { baseName, clientId });

export const listClientFolder = (dir: string) =>
  invokeCommand<FileToken[]>("list_client_folder", { dir });

export const loadBankpacks = () => invokeCommand<LoadedPack[]>("load_bankpacks");

export const checkForUpdate = (currentVersion: string, manifestUrl?: string | null) =>
  invokeCommand<UpdateManifest | null>("check_for_update", {
    currentVersion,
    manifestUrl: orNull(manifestUrl),
  });

// The manifest goes back exactly as it was received.
export const downloadUpdate = (manifest: UpdateManifest) =>
  invokeCommand<string>("download_update", { manifest });

export const syncBankpacks = (known: Record<string, string>, indexUrl?: string | null) =>
  invokeCommand<SyncedPack[]>("sync_bankpacks", { known, indexUrl: orNull(indexUrl) });

export const openBankpackOriginal = (bankId: string) =>
  invokeCommand<string>("open_bankpack_original", { bankId });

const forbiddenInFolderName = /[<>:/\\|?*"]/g;

/**
 * The folder name proposed for a new client: the first word of the full name (characters that
 * folder names cannot hold replaced by "_") and the initials of the second and third words;
 * "Клиент" when nothing is left.
 */
export function folderBaseName(fullName: string): string {
  const words = fullName
    .trim()
    .split(/\s+/)
    .filter((word) => word.length > 0);
  if (words.length === 0) return "Клиент";
  const first = words[0].replace(forbiddenInFolderName, "_");
  const initials = words
    .slice(1, 3)
    .map((word) => `${Array.from(word)[0].toUpperCase()}.`)
    .join("");
  const result = initials ? `${first} ${initials}` : first;
  return result || "Клиент";
}
