// The bank-pack format: a pack's types and the validator that holds a parsed value to them, for
// a pack downloaded from the shelf as for one the program carries. A carried pack also answers to
// its folder and to its bank's record in the catalogue (`validateCarriedPack`).
import { fieldIds, type FieldKind } from "./fieldCatalogue";
import type { BankInfo } from "./bankRecord";
import { fieldHasPart, isRowUnit, unitFits } from "./rowValues";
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
   * The unit the form asks the value in: "thousand_rub" for an amount in thousands of roubles,
   * "years" or "months" for the credit term (which the card keeps in months, though brokers type
   * it in years too); absent: as the card keeps it. A number prints with the unit's word unless
   * the row's label or its section's title names the unit. A release that does not know a unit
   * refuses the whole pack.
   */
  unit?: string | null;
  /**
   * The catalogue fields whose values the row prints joined in one line, in this order, where the
   * form asks in one box what the card keeps in parts (an address); the row names no `field`.
   */
  join?: string[] | null;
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
      const join = row.join;
      if (join !== undefined && join !== null) {
        if (!Array.isArray(join) || join.length === 0) {
          messages.push(`«${label}»: join должен быть непустым списком полей`);
        } else {
          for (const id of join) {
            if (typeof id !== "string" || !fieldIds.has(id))
              messages.push(`«${label}»: неизвестное поле склейки «${shown(id)}»`);
          }
        }
        // One source per row: a joined row that also named a field would print one of the two.
        if (
          (field !== undefined && field !== null) ||
          (fallback !== undefined && fallback !== null)
        )
          messages.push(`«${label}»: графа со склейкой не берёт field и fallback`);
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

/**
 * The Russian messages for a pack the program carries in the folder of the bank `folder`, whose
 * record in the catalogue is `bank` (undefined: the folder holds none): those of `validatePack`,
 * then the rules of a carried pack. It is the pack of its folder's bank, that bank is in the
 * catalogue, and the bank library can always tell the broker about the bank's blank: it opens the
 * pack's `original`, or, for a pack without one, shows the record's `originalNote` saying why
 * there is none; a note beside an `original` would never show. An empty list accepts the pack.
 */
export function validateCarriedPack(
  value: unknown,
  folder: string,
  bank: BankInfo | undefined,
): string[] {
  const messages = validatePack(value);
  if (!isObject(value)) return messages;
  const bankId = value.bank_id;
  if (!isBlankText(bankId) && bankId !== folder) {
    messages.push(`bank_id «${shown(bankId)}» не совпадает с папкой банка «${folder}»`);
  }
  if (bank === undefined) {
    messages.push(`банка «${folder}» нет в каталоге: в его папке нет записи bank.ts`);
    return messages;
  }
  const original = value.original;
  if ((original === undefined || original === null) && bank.originalNote === undefined) {
    messages.push(
      `нет original, а в записи банка «${folder}» не сказано, почему бланка нет (originalNote)`,
    );
  }
  if (typeof original === "string" && !isBlankText(original) && bank.originalNote !== undefined) {
    messages.push(
      `есть original, а в записи банка «${folder}» сказано, что бланка нет (originalNote): эту пометку библиотека не покажет`,
    );
  }
  return messages;
}
