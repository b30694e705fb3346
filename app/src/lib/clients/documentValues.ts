// The values a document gives a card: how recognised values fill a person's fields, whose fields
// a document fills, and what happens to the values it put on a card when the broker tells the
// card that the document belongs to someone else. Pure functions of the card's data; the store
// commits what they build.
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { formatFieldValue } from "@/lib/catalogue/fieldFormat";
import { isRecognitionHint } from "@/lib/catalogue/recognisedFields";
import type { CardDocument, ClientCard, Participant } from "./clientCard";
import {
  isMarked,
  isSampleValue,
  withMarks,
  withoutFields,
  type ConfirmedSamples,
  type ValueMarks,
} from "./valueMarks";

/**
 * The select option a recognised marital phrase stands for. The core gives the phrases of
 * kMaritalPhrases in core/src/ocr/marital_status.cpp; its `shared_facts` test finds every one of
 * them here.
 */
const maritalOptions: Readonly<Record<string, string>> = {
  "не состоит в браке": "Холост/Не замужем",
  "состоит в браке": "Женат/Замужем",
  разведена: "Разведен(-а)",
  разведен: "Разведен(-а)",
  вдовец: "Вдовец/Вдова",
  вдова: "Вдовец/Вдова",
};

/**
 * A recognised value as the card field takes it: the marital phrases of a recognised page become
 * the option of the select that means the same; everything else is kept.
 */
export function recognisedValue(fieldId: string, value: string): string {
  if (fieldId === "marital_status") return maritalOptions[value.trim().toLowerCase()] ?? value;
  return value;
}

/** What filling a values object with recognised values gives. */
export interface FillResult {
  /** The values after the fill (the same object when nothing was written). */
  values: Record<string, string>;
  /** Number of fields written. */
  applied: number;
  /** Labels of the written fields, in the order of the recognised values. */
  labels: string[];
  /** The written fields with their values as they now stand (brought into their usual form). */
  written: Record<string, string>;
}

/**
 * Fills the empty fields, and those still holding their sample value as a stand-in (not one the
 * broker gave, `confirmed`), with the recognised values of catalogue fields (never the phone
 * hint); when anything was written, every filled catalogue field is brought into its usual form.
 */
export function fillFromRecognised(
  current: Readonly<Record<string, string>>,
  extracted: Readonly<Record<string, string>>,
  confirmed?: Readonly<ConfirmedSamples>,
): FillResult {
  const values: Record<string, string> = { ...current };
  const labels: string[] = [];
  const keys: string[] = [];
  for (const [key, raw] of Object.entries(extracted)) {
    const field = fieldById(key);
    if (!field || isRecognitionHint(key) || typeof raw !== "string" || raw === "") continue;
    const now = values[key] ?? "";
    if (now !== "" && !isSampleValue(confirmed, key, now)) continue;
    values[key] = recognisedValue(key, raw);
    labels.push(field.label);
    keys.push(key);
  }
  if (labels.length === 0)
    return { values: current as Record<string, string>, applied: 0, labels, written: {} };
  for (const [key, value] of Object.entries(values)) {
    if (value !== "" && fieldById(key)) values[key] = formatFieldValue(key, value);
  }
  const written = Object.fromEntries(keys.map((key) => [key, values[key]]));
  return { values, applied: labels.length, labels, written };
}

/** Whose fields a document's values go into. */
export interface ValueHolder {
  /** The participant; absent for the borrower. */
  participantId?: string;
  /** False for a document marked "other" ("Прочее (не подставлять)"): its values go nowhere. */
  fills: boolean;
}

/**
 * Whose fields a document fills and is compared with: the participant its role and `personRef`
 * name; else (the borrower's own, the object's, a participant since removed) the borrower. A
 * document marked "other" fills nobody's.
 */
export function valueHolderOf(
  doc: Pick<CardDocument, "role" | "personRef">,
  participants: readonly Participant[],
): ValueHolder {
  if (
    (doc.role === "co_borrower" || doc.role === "mortgagor") &&
    participants.some((p) => p.id === doc.personRef)
  ) {
    return { participantId: doc.personRef, fills: true };
  }
  return { fills: doc.role !== "other" };
}

const sameHolder = (a: ValueHolder, b: ValueHolder): boolean =>
  a.fills === b.fills && a.participantId === b.participantId;

/** One person's values, marks and confirmed samples, as a holder of a card has them. */
interface HolderValues {
  values: Record<string, string>;
  marks: ValueMarks | undefined;
  confirmed: ConfirmedSamples | undefined;
}

function holderValues(card: ClientCard, holder: ValueHolder): HolderValues {
  const person =
    holder.participantId === undefined
      ? card
      : (card.instances ?? []).find((p) => p.id === holder.participantId)!;
  return {
    values: person.values ?? {},
    marks: person.fromDocuments,
    confirmed: person.confirmedSamples,
  };
}

/** A person with `next` put in place; a mark or record with nothing in it is left out. */
function withPersonValues<T extends ClientCard | Participant>(person: T, next: HolderValues): T {
  const updated: T = {
    ...person,
    values: next.values,
    fromDocuments: next.marks,
    confirmedSamples: next.confirmed,
  };
  if (!next.marks) delete updated.fromDocuments;
  if (!next.confirmed) delete updated.confirmedSamples;
  return updated;
}

/** The card with one holder's values put in place; a participant's name follows its full name. */
function withHolderValues(card: ClientCard, holder: ValueHolder, next: HolderValues): ClientCard {
  if (holder.participantId === undefined) return withPersonValues(card, next);
  const instances = (card.instances ?? []).map((p) => {
    if (p.id !== holder.participantId) return p;
    const fullName = typeof next.values.full_name === "string" ? next.values.full_name.trim() : "";
    return { ...withPersonValues(p, next), name: fullName !== "" ? fullName : (p.name ?? "") };
  });
  return { ...card, instances };
}

/** What a change of a document's owner did to the card. */
export interface OwnerMove {
  /** The card after the change. */
  card: ClientCard;
  /** The fields that left the previous owner, by id, with the values they held. */
  taken: Record<string, string>;
  /** The fields filled on the new owner, by id, with the values written. */
  given: Record<string, string>;
}

/**
 * Gives document `docId` a new owner, and its values with it. The values the document put on
 * the previous owner that still hold exactly what it put there, unchecked, leave that owner (back
 * to empty); a value the broker typed or confirmed stays. The new owner is filled from the
 * document as an import for that owner would have filled it: fields that are empty or hold
 * their sample take the document's values, marked as taken from it; a value of its own stays. A
 * document moved to "other" fills nobody; one moved between the borrower and the object keeps
 * its values where they are. Undefined when the card has no such document.
 */
export function moveDocumentOwner(
  card: ClientCard,
  docId: string,
  owner: Pick<CardDocument, "role" | "personRef">,
): OwnerMove | undefined {
  const doc = card.docs.find((d) => d.id === docId);
  if (!doc) return undefined;
  const { personRef: _previous, ...rest } = doc;
  const moved: CardDocument =
    owner.personRef === undefined
      ? { ...rest, role: owner.role }
      : { ...rest, role: owner.role, personRef: owner.personRef };
  let next: ClientCard = { ...card, docs: card.docs.map((d) => (d.id === docId ? moved : d)) };
  const participants = card.instances ?? [];
  const from = valueHolderOf(doc, participants);
  const to = valueHolderOf(moved, participants);
  const taken: Record<string, string> = {};
  let given: Record<string, string> = {};
  if (sameHolder(from, to)) return { card: next, taken, given };

  if (from.fills) {
    const { values, marks, confirmed } = holderValues(next, from);
    const left = { ...values };
    for (const [fieldId, mark] of Object.entries(marks ?? {})) {
      const value = values[fieldId] ?? "";
      if (mark.docId !== docId || !isMarked(marks, fieldId, value)) continue;
      taken[fieldId] = value;
      delete left[fieldId];
    }
    if (Object.keys(taken).length > 0) {
      next = withHolderValues(next, from, {
        values: left,
        marks: withoutFields(marks, Object.keys(taken)),
        confirmed,
      });
    }
  }
  if (to.fills) {
    const { values, marks, confirmed } = holderValues(next, to);
    const fill = fillFromRecognised(values, doc.extracted ?? {}, confirmed);
    given = fill.written;
    if (fill.applied > 0) {
      next = withHolderValues(next, to, {
        values: fill.values,
        marks: withMarks(marks, docId, given),
        confirmed: withoutFields(confirmed, Object.keys(given)),
      });
    }
  }
  return { card: next, taken, given };
}

/**
 * The keys of a document's recognised values that "Принять из OCR" would write into its owner's
 * fields now: catalogue fields (never a hint) that are empty or hold their sample as a stand-in,
 * where the document gives something else than the field already says. A value taken from a
 * document and not yet checked is no offer: accepting never writes over a filled field, so the
 * offer would only answer that nothing was taken. None for a document that fills nobody's fields.
 */
export function acceptableKeys(
  card: ClientCard,
  docId: string,
  extracted: Readonly<Record<string, string>>,
): string[] {
  const doc = card.docs.find((d) => d.id === docId);
  const holder: ValueHolder = doc ? valueHolderOf(doc, card.instances ?? []) : { fills: true };
  if (!holder.fills) return [];
  const { values, confirmed } = holderValues(card, holder);
  const { written } = fillFromRecognised(values, extracted, confirmed);
  return Object.keys(written).filter((key) => written[key] !== (values[key] ?? ""));
}
