// The marks of card values taken from a document: a recognised value that an import wrote into
// the card is shown for checking until the broker changes or confirms it. A mark names the
// document and the value as written, and holds only while the field still says exactly that, so
// a value changed by any road is no longer marked. Cards stored without marks have none.
//
// This is also the one place that says whether a value still waits for the broker's check: the
// card's fields, the counters of the board and the client table, readiness for every bank, the
// generation page and the printed marked format all ask `isToCheck`.
import { isObject } from "@/lib/bridge/json";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";

/** A card value taken from a document and not yet checked by the broker. */
export interface ValueMark {
  /** The id of the document the value was taken from. */
  docId: string;
  /** The value as it was written into the field. */
  value: string;
}

/** Field id → the mark of that field's value. */
export type ValueMarks = Record<string, ValueMark>;

/** The usable marks of a stored profile or participant; undefined when it holds none. */
export function marksOf(value: unknown): ValueMarks | undefined {
  if (!isObject(value)) return undefined;
  const marks: ValueMarks = {};
  for (const [fieldId, mark] of Object.entries(value)) {
    if (isObject(mark) && typeof mark.docId === "string" && typeof mark.value === "string")
      marks[fieldId] = { docId: mark.docId, value: mark.value };
  }
  return Object.keys(marks).length > 0 ? marks : undefined;
}

/** The document a field's value was taken from, while the field still holds that value. */
export function markedFrom(
  marks: Readonly<ValueMarks> | undefined,
  fieldId: string,
  value: string,
): string | undefined {
  const mark = marks?.[fieldId];
  return mark !== undefined && value !== "" && mark.value === value ? mark.docId : undefined;
}

/** True while a field's value is the one a document gave it and nobody has checked it. */
export function isMarked(
  marks: Readonly<ValueMarks> | undefined,
  fieldId: string,
  value: string,
): boolean {
  return markedFrom(marks, fieldId, value) !== undefined;
}

/** True when a field holds its catalogue sample value, which stands in for data nobody gave. */
export function isSampleValue(fieldId: string, value: string): boolean {
  const sample = fieldById(fieldId)?.defaultValue;
  return sample !== undefined && sample !== "" && value === sample;
}

/**
 * True while a field's value waits for the broker's check ("проверить"): it is the field's sample
 * value, or a value taken from a document that nobody has confirmed or typed over. An empty value
 * waits for data, not for a check.
 */
export function isToCheck(
  marks: Readonly<ValueMarks> | undefined,
  fieldId: string,
  value: string,
): boolean {
  return value !== "" && (isSampleValue(fieldId, value) || isMarked(marks, fieldId, value));
}

/** The marks without those of the given fields; undefined when none is left. */
export function withoutMarks(
  marks: Readonly<ValueMarks> | undefined,
  fieldIds: readonly string[],
): ValueMarks | undefined {
  if (!marks) return undefined;
  const left: ValueMarks = { ...marks };
  for (const fieldId of fieldIds) delete left[fieldId];
  return Object.keys(left).length > 0 ? left : undefined;
}

/** The marks with the given fields' values marked as taken from one document. */
export function withMarks(
  marks: Readonly<ValueMarks> | undefined,
  docId: string,
  written: Readonly<Record<string, string>>,
): ValueMarks | undefined {
  const next: ValueMarks = { ...marks };
  for (const [fieldId, value] of Object.entries(written)) next[fieldId] = { docId, value };
  return Object.keys(next).length > 0 ? next : undefined;
}
