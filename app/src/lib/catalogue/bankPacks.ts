// The pack registry: the one answer to which pack a bank uses now. The packs the program carries
// (each bank's banks/<id>/pack.json) are validated once when the module loads; packs downloaded
// into the pack cache are read through `load_bankpacks` and validated at every reload. Of a bank's
// cached pack and the pack the program carries, the newer version is in use: a pack cached before
// an update that brought a mended pack stays in the cache, unused, and never brings the old form
// back. Of two equal versions the carried one is used: it is the same edition, checked with the
// program. The shelf is told the version in use (`knownVersions`), so it offers only newer ones.
import { bankCatalogue, bankFolderOf, findBank } from "./bankCatalogue";
import type { BankInfo } from "./bankRecord";
import { fieldIds, type FieldDef, type FieldKind } from "./fieldCatalogue";
import {
  fieldKinds,
  sectionRows,
  validateCarriedPack,
  validatePack,
  type BankPack,
} from "./packFormat";
import { loadBankpacks, type LoadedPack } from "@/lib/bridge/commandApi";
import { isObject } from "@/lib/bridge/json";
import { isNewerVersion } from "@/lib/format/version";

/** Version, edition and source of a pack. */
export interface PackInfo {
  version: string;
  edition?: string | null;
  source?: string;
}

/** A downloaded pack of a bank that the registry refused, and the pack that prints instead. */
export interface RefusedPack {
  bankId: string;
  /** The refused pack's version ("" when it names none). */
  version: string;
  /** Why: the validator's messages joined by "; ". */
  reasons: string;
  /** The bank's pack in use instead, or undefined when the bank has none. */
  instead?: { version: string; carried: boolean };
}

/** A pack the program carries, as its bank's folder holds it. */
export interface CarriedPack {
  /** The bank's folder, banks/<folder>/. */
  folder: string;
  /** The parsed pack.json, not yet validated. */
  pack: unknown;
}

/** Every pack the program carries: the pack.json of each bank's folder, in path order. */
export const carriedPacks: readonly CarriedPack[] = Object.entries(
  import.meta.glob<unknown>("./banks/*/pack.json", { eager: true, import: "default" }),
).map(([path, pack]) => ({ folder: bankFolderOf(path), pack }));

const builtInPacks = new Map<string, BankPack>();
const loadedPacks = new Map<string, BankPack>();
const localBlanks = new Map<string, string>();
let rejections: string[] = [];
/** Bank id → the version and the reasons of its downloaded pack refused at the latest reload. */
let refusals = new Map<string, Omit<RefusedPack, "instead">>();

for (const { folder, pack } of carriedPacks) {
  const messages = validateCarriedPack(pack, folder, findBank(folder));
  if (messages.length > 0) {
    console.error("[bankpack] встроенный пакет не прошёл валидацию:", folder, messages);
    continue;
  }
  builtInPacks.set(folder, pack as BankPack);
}

/**
 * The pack the bank uses: the newer of its loaded and its built-in pack (the built-in one when
 * their versions are equal), either when it has only one, else undefined.
 */
export function getPack(bankId: string): BankPack | undefined {
  const loaded = loadedPacks.get(bankId);
  const builtIn = builtInPacks.get(bankId);
  if (loaded === undefined || builtIn === undefined) return loaded ?? builtIn;
  return isNewerVersion(loaded.version, builtIn.version) ? loaded : builtIn;
}

/** The readiness set of the bank's pack; undefined when the bank has no pack. */
export function packFieldSet(bankId: string): string[] | undefined {
  return getPack(bankId)?.field_set;
}

/** True when the bank has a pack, loaded or built in: it is connected and can be chosen. */
export function hasPack(bankId: string): boolean {
  return getPack(bankId) !== undefined;
}

/** The banks of the catalogue that have a pack now, in catalogue order. */
export function banksWithPack(): BankInfo[] {
  return bankCatalogue.filter((bank) => hasPack(bank.id));
}

/** Version, edition and source of the bank's pack. */
export function packInfo(bankId: string): PackInfo | undefined {
  const pack = getPack(bankId);
  if (!pack) return undefined;
  return { version: pack.version, edition: pack.edition, source: pack.source };
}

/** How the bank's form prints participants: "full", "name" or undefined (not at all). */
export function packInstanceMode(bankId: string): "full" | "name" | undefined {
  const instance = getPack(bankId)?.instance;
  return instance === "full" || instance === "name" ? instance : undefined;
}

/** The path of the bank's blank on the pack mirror, or undefined. */
export function packOriginal(bankId: string): string | undefined {
  const original = getPack(bankId)?.original;
  return typeof original === "string" ? original : undefined;
}

/** The local path of the bank's cached blank from the latest reload that loaded its pack. */
export function localOriginal(bankId: string): string | undefined {
  return localBlanks.get(bankId);
}

/** The bank-specific card fields of the bank's pack, first row of each new id, in form order. */
export function extraCardFields(bankId: string): FieldDef[] {
  const pack = getPack(bankId);
  if (!pack) return [];
  const seen = new Set<string>();
  const extra: FieldDef[] = [];
  for (const section of pack.sections) {
    for (const row of sectionRows(section)) {
      const id = row.field;
      if (
        row.card !== true ||
        typeof id !== "string" ||
        id === "" ||
        fieldIds.has(id) ||
        seen.has(id)
      )
        continue;
      seen.add(id);
      const field: FieldDef = {
        id,
        label: row.label,
        section: `ПОЛЕ БАНКА ${pack.bank_id.toUpperCase()}` as FieldDef["section"],
        kind: fieldKinds.includes(row.kind as FieldKind) ? (row.kind as FieldKind) : "text",
      };
      if (Array.isArray(row.options))
        field.options = row.options.filter((o): o is string => typeof o === "string");
      extra.push(field);
    }
  }
  return extra;
}

/**
 * Bank id → version of the pack in use (`getPack`), for every bank with a built-in pack, then
 * every other bank with a loaded one; the `known` of a sync.
 */
export function knownVersions(): Record<string, string> {
  const known: Record<string, string> = {};
  for (const id of [...builtInPacks.keys(), ...loadedPacks.keys()])
    known[id] = getPack(id)!.version;
  return known;
}

/** Rejections of the latest reload: the file's path, ": " and the reason. */
export function packRejections(): readonly string[] {
  return rejections;
}

/**
 * True when the bank prints the downloaded pack of `version` now: the shelf's pack was taken,
 * and is neither refused nor behind the one the program carries.
 */
export function printsDownloadedPack(bankId: string, version: string): boolean {
  const loaded = loadedPacks.get(bankId);
  return (
    loaded !== undefined &&
    getPack(bankId) === loaded &&
    !isNewerVersion(loaded.version, version) &&
    !isNewerVersion(version, loaded.version)
  );
}

/**
 * The bank's downloaded pack refused at the latest reload, where it would have printed: it is
 * newer than the pack in use, or the bank has none. Undefined otherwise; a refused pack older
 * than the one in use changes nothing the broker sees.
 */
export function refusedPack(bankId: string): RefusedPack | undefined {
  const refused = refusals.get(bankId);
  if (refused === undefined) return undefined;
  const inUse = getPack(bankId);
  if (inUse === undefined) return { ...refused };
  if (!isNewerVersion(refused.version, inUse.version)) return undefined;
  return {
    ...refused,
    instead: { version: inUse.version, carried: inUse === builtInPacks.get(bankId) },
  };
}

/** Every `refusedPack` of the latest reload, in the order of the cache's files. */
export function refusedPacks(): RefusedPack[] {
  return [...refusals.keys()].flatMap((bankId) => refusedPack(bankId) ?? []);
}

/**
 * Reads the pack cache and registers every valid pack as its bank's cached pack (the later file
 * of a bank replacing an earlier one); `getPack` weighs it against the carried one. Never rejects;
 * resolves with the number of banks that have a loaded pack and the number of rejected files.
 */
export async function reloadPacks(): Promise<{ loaded: number; errors: number }> {
  const found: string[] = [];
  const refused = new Map<string, Omit<RefusedPack, "instead">>();
  // The rejections always describe the latest reload, also when it could not read the cache.
  rejections = [];
  refusals = refused;
  let reply: unknown;
  try {
    reply = await loadBankpacks();
  } catch (error) {
    console.warn("[bankpack] не удалось прочитать пакеты:", error);
    return { loaded: 0, errors: 1 };
  }
  if (!Array.isArray(reply)) {
    console.warn("[bankpack] не удалось прочитать пакеты:", reply);
    return { loaded: 0, errors: 1 };
  }
  // Everything below runs without a pause, so a lookup sees none or all of this reload's packs.
  for (const entry of reply as Partial<LoadedPack>[]) {
    const path = typeof entry?.path === "string" ? entry.path : "";
    let parsed: unknown;
    try {
      if (typeof entry?.payload !== "string") throw new Error("payload");
      parsed = JSON.parse(entry.payload);
    } catch {
      found.push(`${path}: не JSON`);
      continue;
    }
    const messages = validatePack(parsed);
    if (messages.length > 0) {
      const reasons = messages.join("; ");
      found.push(`${path}: ${reasons}`);
      // A pack that names its bank is that bank's refused download.
      if (isObject(parsed) && typeof parsed.bank_id === "string" && parsed.bank_id.trim() !== "") {
        const version = typeof parsed.version === "string" ? parsed.version : "";
        refused.set(parsed.bank_id, { bankId: parsed.bank_id, version, reasons });
      }
      continue;
    }
    const pack = parsed as BankPack;
    loadedPacks.set(pack.bank_id, pack);
    if (typeof entry.original === "string" && entry.original !== "")
      localBlanks.set(pack.bank_id, entry.original);
    else localBlanks.delete(pack.bank_id);
  }
  rejections = found;
  if (found.length > 0) console.warn("[bankpack] пакеты отклонены:", found);
  return { loaded: loadedPacks.size, errors: found.length };
}

/** Name of the window event that tells pages the registry was reloaded. */
export const BANKPACKS_EVENT = "vellumark-bankpacks";

/** Tells the pages that the registry changed: the window event "vellumark-bankpacks" without detail. */
export function announcePacksReloaded(): void {
  window.dispatchEvent(new Event(BANKPACKS_EVENT));
}
