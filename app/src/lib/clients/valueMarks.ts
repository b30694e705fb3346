// The marks of card values taken from a document: a recognised value that an import wrote into
// the card is shown for checking until the broker changes or confirms it. A mark names the
// document and the value as written, and holds only while the field still says exactly that, so
// a value changed by any road is no longer marked. Cards stored without marks have none.
//
// A value equal to its field's sample stands in for data nobody gave, unless the broker typed or
// confirmed it: then it is the broker's like any other. The card keeps those few values
// (`confirmedSamples`), each only while the field still says exactly that; a card stored before
// holds none, so its sample values show as they always did.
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

/** Field id → a value equal to the field's sample that the broker typed or confirmed. */
export type ConfirmedSamples = Record<string, string>;

/** What tells whether one person's values wait for a check: the card's or a participant's. */
export interface ValueChecks {
  /** The values taken from documents and not yet checked. */
  fromDocuments?: ValueMarks;
  /** The sample-equal values the broker gave. */
  confirmedSamples?: ConfirmedSamples;
}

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

/** True when a value equals its field's catalogue sample value. */
function equalsSample(fieldId: string, value: string): boolean {
  const sample = fieldById(fieldId)?.defaultValue;
  return sample !== undefined && sample !== "" && value === sample;
}

/** The confirmed samples of a stored profile or participant; undefined when it holds none. */
export function confirmedSamplesOf(value: unknown): ConfirmedSamples | undefined {
  if (!isObject(value)) return undefined;
  const samples: ConfirmedSamples = {};
  for (const [fieldId, sample] of Object.entries(value))
    if (typeof sample === "string") samples[fieldId] = sample;
  return Object.keys(samples).length > 0 ? samples : undefined;
}

/**
 * True when a field holds its catalogue sample value as a stand-in for data nobody gave: the
 * sample, unless the broker typed or confirmed that very value.
 */
export function isSampleValue(
  confirmed: Readonly<ConfirmedSamples> | undefined,
  fieldId: string,
  value: string,
): boolean {
  return equalsSample(fieldId, value) && confirmed?.[fieldId] !== value;
}

/**
 * The confirmed samples after the broker gave the fields these values: a value equal to its
 * field's sample is recorded, any other drops its field's record. Undefined when none is left.
 */
export function withBrokerValues(
  confirmed: Readonly<ConfirmedSamples> | undefined,
  given: Readonly<Record<string, string>>,
): ConfirmedSamples | undefined {
  const next: ConfirmedSamples = { ...confirmed };
  for (const [fieldId, value] of Object.entries(given)) {
    if (equalsSample(fieldId, value)) next[fieldId] = value;
    else delete next[fieldId];
  }
  return Object.keys(next).length > 0 ? next : undefined;
}

/**
 * True while a field's value waits for the broker's check ("проверить"): it is the field's sample
 * value and the broker has not given it, or a value taken from a document that nobody has
 * confirmed or typed over. An empty value waits for data, not for a check.
 */
export function isToCheck(
  checks: ValueChecks | undefined,
  fieldId: string,
  value: string,
): boolean {
  return (
    value !== "" &&
    (isSampleValue(checks?.confirmedSamples, fieldId, value) ||
      isMarked(checks?.fromDocuments, fieldId, value))
  );
}

/**
 * Marks, or confirmed samples, without those of the given fields (the broker changed them, or a
 * road other than the broker wrote them); undefined when none is left.
 */
export function withoutFields<T>(
  record: Readonly<Record<string, T>> | undefined,
  fieldIds: readonly string[],
): Record<string, T> | undefined {
  if (!record) return undefined;
  const left: Record<string, T> = { ...record };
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
