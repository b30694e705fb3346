// The folder export: a package's HTML files written into a folder of the client's own inside a
// folder picked with the web platform's directory picker, and that folder remembered in IndexedDB
// for the next exports. In the program's window the picker is the program's own (a page script
// over its folder dialog, whose handles write through the core); where no picker exists
// (`canPickFolder` false) the export is simply not offered.
import { folderBaseName } from "@/lib/bridge/commandApi";
import { wrapDocHtml, type GeneratedDoc } from "./generator";

/** What the export needs of a folder handle of the File System Access interface. */
export interface ExportFolder {
  name?: string;
  queryPermission?(descriptor: { mode: "readwrite" }): Promise<string>;
  requestPermission?(descriptor: { mode: "readwrite" }): Promise<string>;
  getDirectoryHandle(name: string, options: { create: boolean }): Promise<ExportFolder>;
  getFileHandle(
    name: string,
    options: { create: boolean },
  ): Promise<{
    createWritable(): Promise<{ write(data: string): Promise<void>; close(): Promise<void> }>;
  }>;
}

/** The remembered folder: ready for writing, or needing a click to confirm write access. */
export interface FolderHandleState {
  handle: ExportFolder | null;
  needPrompt: ExportFolder | null;
}

const FOLDER_DB = "vellumark-fs";
const FOLDER_STORE = "handles";
const FOLDER_KEY = "client-folder";

type PickerWindow = Window & {
  showDirectoryPicker?: ((options: { mode: "readwrite" }) => Promise<ExportFolder>) & {
    /** The program's picker: a kept handle's data back into a handle (null for anything else). */
    restoreHandle?: (record: unknown) => ExportFolder | null;
  };
};

/** True when the web view offers the directory picker. */
export function canPickFolder(): boolean {
  return typeof (window as PickerWindow).showDirectoryPicker === "function";
}

/** Asks the user for a folder with write access; null when cancelled or failing. */
export async function pickExportFolder(): Promise<ExportFolder | null> {
  try {
    const picker = (window as PickerWindow).showDirectoryPicker;
    if (typeof picker !== "function") return null;
    return await picker.call(window, { mode: "readwrite" });
  } catch {
    return null;
  }
}

/** True when writing into the folder is allowed, asking the user when needed. */
export async function ensureFolderWrite(handle: ExportFolder): Promise<boolean> {
  if (
    typeof handle.queryPermission !== "function" ||
    typeof handle.requestPermission !== "function"
  )
    return true;
  if ((await handle.queryPermission({ mode: "readwrite" })) === "granted") return true;
  return (await handle.requestPermission({ mode: "readwrite" })) === "granted";
}

/** What a client's folder is named after: the card's id and full name. */
export interface NamedClient {
  id: string;
  name: string;
}

// How much of the client's id tells namesakes apart in their folders' names. Ids are the moment
// the card was made in milliseconds, so their last digits differ between two cards of one name
// all but always; when they do not, the whole id (unique among the cards) is used instead.
const ID_TAIL_LENGTH = 6;

/**
 * The folder of the bound folder that holds this client's package: "Клиенты_", the surname and
 * initials as the client's own folder is named, and "№" with the end of the client's id, so that
 * namesakes never share a folder and each export of one client finds the same folder again. The
 * whole id is used for a card whose name and id end equal another card's in `cards`.
 */
export function packageFolderName(client: NamedClient, cards: readonly NamedClient[]): string {
  const base = folderBaseName(client.name);
  const tail = client.id.slice(-ID_TAIL_LENGTH);
  const shared = cards.some(
    (other) =>
      other.id !== client.id &&
      other.id.slice(-ID_TAIL_LENGTH) === tail &&
      folderBaseName(other.name) === base,
  );
  return `Клиенты_${base} №${shared ? client.id : tail}`;
}

/** A package written into a bound folder. */
export interface WrittenPackage {
  /** The client's folder as it is named on disk. */
  folderName: string;
  written: number;
}

/**
 * Writes the documents as HTML files into the client's folder `folderName` of the bound folder
 * (see packageFolderName), replacing files of the same names there and nowhere else. Resolves
 * with the folder's name on disk and the number of files written, or null when write access is
 * refused; a failing write rejects, and the files written until then stay.
 */
export async function writePackageToFolder(
  handle: ExportFolder,
  folderName: string,
  docs: readonly GeneratedDoc[],
): Promise<WrittenPackage | null> {
  if (!(await ensureFolderWrite(handle))) return null;
  const folder = await handle.getDirectoryHandle(folderName, { create: true });
  let written = 0;
  for (const doc of docs) {
    const file = await folder.getFileHandle(doc.fileName, { create: true });
    const stream = await file.createWritable();
    await stream.write(wrapDocHtml(doc));
    await stream.close();
    written++;
  }
  return { folderName: folder.name ?? folderName, written };
}

function openFolderStore(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(FOLDER_DB, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(FOLDER_STORE))
        request.result.createObjectStore(FOLDER_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** One request in a transaction of the folder store; the database is closed afterwards. */
async function inFolderStore<T>(
  mode: IDBTransactionMode,
  work: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  const db = await openFolderStore();
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(FOLDER_STORE, mode);
      const request = work(transaction.objectStore(FOLDER_STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

/** Remembers the folder for the next exports; failures are ignored. */
export async function saveFolderHandle(handle: ExportFolder): Promise<void> {
  try {
    await inFolderStore("readwrite", (store) => store.put(handle, FOLDER_KEY));
  } catch {
    // Nothing remembered; the broker picks the folder again next time.
  }
}

/** Forgets the remembered folder; failures are ignored. */
export async function forgetFolderHandle(): Promise<void> {
  try {
    await inFolderStore("readwrite", (store) => store.delete(FOLDER_KEY));
  } catch {
    // Nothing to forget, or no storage.
  }
}

/**
 * A kept folder as a handle. IndexedDB gives a browser's own handles back whole, but keeps only
 * the data of the program's picker's handles, which that picker turns back into handles. Anything
 * else is no folder.
 */
function asFolderHandle(stored: unknown): ExportFolder | null {
  if (stored === null || typeof stored !== "object") return null;
  if (typeof (stored as ExportFolder).getDirectoryHandle === "function")
    return stored as ExportFolder;
  const restore = (window as PickerWindow).showDirectoryPicker?.restoreHandle;
  return typeof restore === "function" ? restore(stored) : null;
}

/** The remembered folder and whether its write access must be confirmed by a click. */
export async function loadFolderHandle(): Promise<FolderHandleState> {
  try {
    const stored = asFolderHandle(
      await inFolderStore("readonly", (store) => store.get(FOLDER_KEY)),
    );
    if (!stored) return { handle: null, needPrompt: null };
    if (typeof stored.queryPermission !== "function") return { handle: stored, needPrompt: null };
    const state = await stored.queryPermission({ mode: "readwrite" });
    if (state === "granted") return { handle: stored, needPrompt: null };
    if (state === "prompt") return { handle: null, needPrompt: stored };
    return { handle: null, needPrompt: null };
  } catch {
    return { handle: null, needPrompt: null };
  }
}
