// The link from a card to the folder made for its client. The board makes the folder right after
// the client is created, and the card links it once the core's answer is back; the core records
// each folder it makes for a client (core/src/storage/clients.h), so that a card whose program
// stopped before the answer came (the folder made, the link never saved) finds its folder there
// when it opens next.
import { appendHistory, findCard, updateCard } from "./clientStore";
import { listAuditEvents, type AuditEvent } from "@/lib/bridge/commandApi";
import { isObject } from "@/lib/bridge/json";

/**
 * The action of the core's event that records a folder made for a client, and the member of its
 * details that holds the folder's path; the core's `shared_facts` test holds them to the core's
 * own (kClientFolderMadeAction and kClientFolderPathKey in core/src/storage/clients.h).
 */
export const clientFolderMadeAction = "client_folder_created";
export const clientFolderPathKey = "path";

/** The folder the latest of these events records as made for the client; undefined for none. */
export function folderMadeFor(events: readonly AuditEvent[]): string | undefined {
  for (const event of [...events].reverse()) {
    if (event.action !== clientFolderMadeAction) continue;
    let details: unknown;
    try {
      details = JSON.parse(event.details);
    } catch {
      continue;
    }
    const path = isObject(details) ? details[clientFolderPathKey] : undefined;
    if (typeof path === "string" && path !== "") return path;
  }
  return undefined;
}

/**
 * Links the folder just made for client `id` to its card, with the history line "Создана папка
 * клиента: {path}". Nothing when the card is gone, or links that folder already (the card,
 * opened meanwhile, found it itself).
 */
export function linkMadeFolder(id: string, path: string): void {
  const card = findCard(id);
  if (!card || card.folderLink === path) return;
  updateCard(id, { folderLink: path });
  appendHistory(id, `Создана папка клиента: ${path}`);
}

/**
 * A card without a folder link takes the folder the core made for its client, if it made one:
 * the program stopped after the folder was made and before the card was saved with its link.
 * The history says so. Resolves with the folder linked now; undefined when the card has a link,
 * when no folder was made for it, or when the core cannot be asked (the next opening asks again).
 */
export async function recoverFolderLink(id: string): Promise<string | undefined> {
  if (findCard(id)?.folderLink) return undefined;
  let path: string | undefined;
  try {
    path = folderMadeFor(await listAuditEvents(id));
  } catch {
    return undefined;
  }
  // The card as it is now: the board's answer may have linked the folder meanwhile.
  const card = findCard(id);
  if (path === undefined || !card || card.folderLink) return undefined;
  updateCard(id, { folderLink: path });
  appendHistory(
    id,
    `Папка клиента возвращена в карточку: ${path} — папка была создана, но программа закрылась до сохранения карточки`,
  );
  return path;
}
