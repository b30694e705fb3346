// Bank packs: the pack format, its validator and the registry that answers which pack a bank
// uses now. Built-in packs are validated once when the module loads; packs downloaded into the
// pack cache are read through `load_bankpacks`, validated at every reload and win over the
// built-in pack of their bank.
import { fieldIds, type FieldDef, type FieldKind } from "./fieldCatalogue";
import { fieldHasPart, isRowUnit, unitFits } from "./rowValues";
import sberPack from "./bankpacks/sber.json";
import vtbPack from "./bankpacks/vtb.json";
import bspbPack from "./bankpacks/bspb.json";
import vbrrPack from "./bankpacks/vbrr.json";
import sovcomPack from "./bankpacks/sovcom.json";
import tkbPack from "./bankpacks/tkb.json";
import psbPack from "./bankpacks/psb.json";
import { loadBankpacks, type LoadedPack } from "@/lib/bridge/commandApi";
import { isObject, type JsonObject } from "@/lib/bridge/json";

/** The input kinds a bank-specific card field may have (the catalogue's kinds). */
export const fieldKinds: readonly FieldKind[] = [
  "text",
  "money",
  "date",
  "phone",
  "email",
  "select",
  "number",
  "textarea",
];

/** Card texts a row may print instead of a catalogue field. Never valid in `field_set` or `fallback`. */
export const clientPseudoFields: readonly string[] = [
  "client.name",
  "client.phone",
  "client.object",
];

/** One row (графа) of a bank's form. */
export interface PackRow {
  /** Caption in the bank's wording. */
  label: string;
  /** Catalogue id, pseudo-field, a new id of a card row, or null for a row filled by hand. */
  field?: string | null;
  /** Input kind of a bank-specific card field. */
  kind?: FieldKind;
  /** Tooltip on the bank library. */
  note?: string;
  /** Catalogue id printed when the value of `field` is empty. */
  fallback?: string;
  /** True: the row defines a bank-specific card field under the new id `field`. */
  card?: boolean;
  /** Choices of a bank-specific "select" field. */
  options?: string[];
  /**
   * The part of the value the row prints, where the form asks a piece of a value the card keeps
   * whole ("series" or "number" of `passport_series`); absent: the whole value.
   */
  part?: string | null;
  /**
   * The unit the form asks the value in, where it is not the card's: "thousand_rub" for an
   * amount in thousands of roubles, "years" for the credit term; absent: as the card keeps it.
   */
  unit?: string | null;
}

/** One section of a bank's form. */
export interface PackSection {
  /** Section title, not empty. */
  title: string;
  /** Rows; absent counts as none. */
  fields?: PackRow[] | null;
}

/** One bank's application-form structure. */
export interface BankPack {
  /** Bank id as in the bank catalogue; the registry's key. */
  bank_id: string;
  /** Pack version, dotted numeric parts. */
  version: string;
  /** Form code line; when not empty it replaces the bank's form code in the printed header. */
  form_code?: string;
  /** Edition or date of the bank's form. */
  edition?: string | null;
  /** Where the bank's form was obtained. */
  source?: string;
  /** Path of the blank form on the pack mirror. */
  original?: string | null;
  /** Catalogue ids the card must have filled for this bank. */
  field_set: string[];
  /** How participants are printed: "full", "name", or not at all. */
  instance?: "full" | "name" | null | false | 0 | "";
  /** The form's sections in the bank's order. */
  sections: PackSection[];
  /** Working notes of the pack author; read by nothing. */
  notes?: string;
  /** Always null in built-in packs; read by nothing. */
  sig?: null;
}

/** The rows of a section; absent or null `fields` count as none. */
export function sectionRows(section: PackSection): PackRow[] {
  return Array.isArray(section.fields) ? section.fields : [];
}

function isBlankText(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

/** A pack value inside a message, as it stands in the pack. */
function shown(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === undefined) return "";
  return JSON.stringify(value) ?? String(value);
}

/**
 * The Russian messages for a parsed JSON value, in rule order; an empty list accepts the pack.
 * Never throws and changes nothing.
 */
export function validatePack(value: unknown): string[] {
  if (typeof value !== "object" || value === null) return ["пакет не объект"];
  // A list goes through the rules like an object and fails them.
  const pack = value as JsonObject;
  const messages: string[] = [];
  if (isBlankText(pack.bank_id)) messages.push("нет bank_id");
  if (isBlankText(pack.version)) messages.push("нет version");

  const fieldSet = pack.field_set;
  if (!Array.isArray(fieldSet) || fieldSet.length === 0) {
    messages.push("field_set пуст");
  } else {
    for (const id of fieldSet) {
      if (typeof id !== "string" || !fieldIds.has(id))
        messages.push(`field_set: неизвестное поле «${shown(id)}»`);
    }
  }

  const instance = pack.instance;
  const instanceOff =
    instance === undefined ||
    instance === null ||
    instance === false ||
    instance === 0 ||
    instance === "";
  if (!instanceOff && instance !== "full" && instance !== "name") {
    messages.push(`неизвестный instance «${shown(instance)}»`);
  }

  if (pack.original !== undefined && pack.original !== null && isBlankText(pack.original)) {
    messages.push("original должен быть непустой строкой");
  }

  if (!Array.isArray(pack.sections)) {
    messages.push("нет sections");
    return messages;
  }

  const newCardFields = new Set<string>();
  for (const rawSection of pack.sections) {
    const section: JsonObject = isObject(rawSection) ? rawSection : {};
    const title = section.title;
    if (typeof title !== "string" || title === "") messages.push("секция без заголовка");
    const titleText = shown(title);
    const rows = section.fields;
    if (rows === undefined || rows === null) continue;
    if (!Array.isArray(rows)) {
      // Readers walk `fields` as a list; anything else would break the printed form.
      messages.push(`секция «${titleText}»: fields должен быть списком`);
      continue;
    }
    for (const rawRow of rows) {
      if (!isObject(rawRow)) {
        messages.push(`секция «${titleText}»: графа без подписи`);
        continue;
      }
      const row = rawRow;
      if (typeof row.label !== "string" || row.label === "")
        messages.push(`секция «${titleText}»: графа без подписи`);
      const label = shown(row.label);
      if (
        row.kind !== undefined &&
        row.kind !== null &&
        !fieldKinds.includes(row.kind as FieldKind)
      ) {
        messages.push(`«${label}»: неизвестный kind «${shown(row.kind)}»`);
      }
      const field = row.field;
      if (field !== undefined && field !== null) {
        const known = typeof field === "string" && fieldIds.has(field);
        if (row.card !== true) {
          if (!known && !(typeof field === "string" && clientPseudoFields.includes(field))) {
            messages.push(`«${label}»: неизвестное поле «${shown(field)}»`);
          }
        } else if (known) {
          messages.push(`«${label}»: пакет не может переопределить базовое поле «${shown(field)}»`);
        } else {
          const key = shown(field);
          if (newCardFields.has(key)) messages.push(`«${label}»: дубль нового поля «${key}»`);
          newCardFields.add(key);
        }
      }
      const fallback = row.fallback;
      if (
        fallback !== undefined &&
        fallback !== null &&
        !(typeof fallback === "string" && fieldIds.has(fallback))
      ) {
        messages.push(`«${label}»: неизвестный fallback «${shown(fallback)}»`);
      }
      // A part or a unit fits the row's field, and its fallback, whose value may print instead.
      const sources = fallback === undefined || fallback === null ? [field] : [field, fallback];
      const part = row.part;
      if (part !== undefined && part !== null) {
        for (const source of sources) {
          if (!fieldHasPart(source, part))
            messages.push(`«${label}»: у поля «${shown(source)}» нет части «${shown(part)}»`);
        }
      }
      const unit = row.unit;
      if (unit !== undefined && unit !== null) {
        if (!isRowUnit(unit)) {
          messages.push(`«${label}»: неизвестная единица «${shown(unit)}»`);
        } else {
          for (const source of sources) {
            if (!unitFits(source, unit as string))
              messages.push(`«${label}»: поле «${shown(source)}» не печатается в «${shown(unit)}»`);
          }
        }
      }
    }
  }
  return messages;
}

// ---------------------------------------------------------------------------------------------
// Registry

/** Version, edition and source of a pack. */
export interface PackInfo {
  version: string;
  edition?: string | null;
  source?: string;
}

/** The seven packs carried by the program, in stored order. */
export const embeddedPacks: { banks: unknown[] } = {
  banks: [sberPack, vtbPack, bspbPack, vbrrPack, sovcomPack, tkbPack, psbPack],
};

const builtInPacks = new Map<string, BankPack>();
const loadedPacks = new Map<string, BankPack>();
const localBlanks = new Map<string, string>();
let rejections: string[] = [];

for (const candidate of embeddedPacks.banks) {
  const messages = validatePack(candidate);
  if (messages.length > 0) {
    console.error(
      "[bankpack] встроенный пакет не прошёл валидацию:",
      (candidate as JsonObject | null)?.bank_id,
      messages,
    );
    continue;
  }
  const pack = candidate as BankPack;
  builtInPacks.set(pack.bank_id, pack);
}

/** The loaded pack of the bank, else its built-in pack, else undefined. */
export function getPack(bankId: string): BankPack | undefined {
  return loadedPacks.get(bankId) ?? builtInPacks.get(bankId);
}

/** The readiness set of the bank's pack; undefined when the bank has no pack. */
export function packFieldSet(bankId: string): string[] | undefined {
  return getPack(bankId)?.field_set;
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

/** Bank id → version of every built-in pack, then of every loaded pack; the `known` of a sync. */
export function knownVersions(): Record<string, string> {
  const known: Record<string, string> = {};
  for (const [id, pack] of builtInPacks) known[id] = pack.version;
  for (const [id, pack] of loadedPacks) known[id] = pack.version;
  return known;
}

/** Rejections of the latest reload: the file's path, ": " and the reason. */
export function packRejections(): readonly string[] {
  return rejections;
}

/**
 * Reads the pack cache and registers every valid pack over the pack of its bank. Never rejects;
 * resolves with the number of banks that have a loaded pack and the number of rejected files.
 */
export async function reloadPacks(): Promise<{ loaded: number; errors: number }> {
  const found: string[] = [];
  // The rejections always describe the latest reload, also when it could not read the cache.
  rejections = [];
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
      found.push(`${path}: ${messages.join("; ")}`);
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
