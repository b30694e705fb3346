// How ready a card is: the counters over the core fields shown on the board and in the client
// table, and the state of the card for each bank's form as its pack asks for it. A value still to
// be checked (its sample, or one taken from a document and not confirmed) counts as "проверить"
// wherever it is: never as ready, and never as missing either, so no stage move waits for it. A
// bank's state reads the rows of its form as the printed form does (`readRow`): a row the form
// prints marked for checking holds the bank at "проверить", and only such a row or value does.
import { getPack, hasPack, packInstanceMode } from "@/lib/catalogue/bankPacks";
import { sectionRows, type BankPack } from "@/lib/catalogue/packFormat";
import { roleLabel, type ClientCard, type Participant } from "./clientCard";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";
import { fieldById, personFields } from "@/lib/catalogue/fieldCatalogue";
import { catalogueFieldRow } from "@/lib/catalogue/rowValues";
import { readRow } from "./rowReading";
import { isMarked, isToCheck } from "./valueMarks";

/**
 * What readiness reads of a card: the borrower's texts, values and what tells whether they wait
 * for a check, and the participants.
 */
export type ReadinessCard = Pick<
  ClientCard,
  "name" | "phone" | "object" | "values" | "fromDocuments" | "confirmedSamples" | "instances"
>;

/** Counters over the 29 core fields. */
export interface CardCounters {
  filled: number;
  total: number;
  yellow: number;
  blue: number;
}

/** State of a card for one bank. */
export type ReadinessState = "ready" | "missing" | "check" | "off";

/** One thing the broker must check before a bank's form goes out. */
export interface ReadinessCheck {
  /** A card field's label, a row of the bank's form, or a participant's role and field. */
  label: string;
  /** For a row that prints the card's value as it stands, not as the row asks: that value. */
  asOnCard?: string;
  /** For such a row, the label of the card field that holds the value. */
  field?: string;
}

/**
 * Readiness of a card for one bank: the state, the labels of the missing fields and what to check
 * (every value or row that the bank's form prints marked for checking).
 */
export interface BankReadiness {
  state: ReadinessState;
  missing: string[];
  toCheck: ReadinessCheck[];
}

const textOf = (values: Readonly<Record<string, string>> | undefined, id: string): string =>
  typeof values?.[id] === "string" ? values[id] : "";

const coreIds: ReadonlySet<string> = new Set(coreFieldDefaults.map((field) => field.id));

/** A participant's fields, among `fieldIds`, whose value waits for a check. */
function participantToCheck(participant: Participant, fieldIds: readonly string[]): string[] {
  return fieldIds.filter((id) => isToCheck(participant, id, textOf(participant.values, id)));
}

const labelOf = (id: string) => fieldById(id)?.label ?? id;

const personFieldIds = personFields.map((field) => field.id);

/**
 * Counters over the 29 core fields (a value of spaces counts as filled). `blue` counts every value
 * of the card still to be checked: the borrower's core fields, the borrower's other values taken
 * from a document and not confirmed, and the participants' values of the same kinds.
 */
export function cardCounters(card: Partial<ReadinessCard>): CardCounters {
  let filled = 0;
  let yellow = 0;
  let blue = 0;
  for (const field of coreFieldDefaults) {
    const value = textOf(card.values, field.id);
    if (value !== "") filled += 1;
    else yellow += 1;
    if (isToCheck(card, field.id, value)) blue += 1;
  }
  for (const fieldId of Object.keys(card.fromDocuments ?? {})) {
    if (
      !coreIds.has(fieldId) &&
      isMarked(card.fromDocuments, fieldId, textOf(card.values, fieldId))
    )
      blue += 1;
  }
  for (const participant of card.instances ?? [])
    blue += participantToCheck(participant, personFieldIds).length;
  return { filled, total: coreFieldDefaults.length, yellow, blue };
}

/**
 * What the broker must check of a card before the bank's form goes out, in the form's order: the
 * rows that print a value as the card holds it, the values still a sample or taken from a
 * document and not confirmed (those of the pack's set too, which a form without rows prints by
 * section), and the participants' values that the form prints.
 */
function checksFor(card: Partial<ReadinessCard>, pack: BankPack): ReadinessCheck[] {
  const checks: ReadinessCheck[] = [];
  const listed = new Set<string>();
  const add = (check: ReadinessCheck) => {
    const key = `${check.label}\u0000${check.asOnCard ?? ""}`;
    if (listed.has(key)) return;
    listed.add(key);
    checks.push(check);
  };
  // A form without rows of its own prints the core fields under their labels.
  const rows =
    pack.sections.length > 0
      ? pack.sections.flatMap((section) =>
          sectionRows(section).map((row) => ({ row, heading: section.title })),
        )
      : coreFieldDefaults.map((field) => ({ row: catalogueFieldRow(field), heading: "" }));
  for (const { row, heading } of rows) {
    const reading = readRow(card, row, heading);
    if (reading.asOnCard)
      add({ label: row.label, asOnCard: reading.value, field: labelOf(reading.field ?? "") });
    for (const id of reading.unconfirmed) add({ label: labelOf(id) });
  }
  for (const id of pack.field_set)
    if (isToCheck(card, id, textOf(card.values, id))) add({ label: labelOf(id) });
  const mode = packInstanceMode(pack.bank_id);
  const printed = mode === "full" ? personFieldIds : mode === "name" ? ["full_name"] : [];
  for (const participant of card.instances ?? []) {
    for (const id of participantToCheck(participant, printed))
      add({ label: `${roleLabel(participant.role)}: ${labelOf(id)}` });
  }
  return checks;
}

/**
 * Readiness of a card for a bank, by the bank's pack: "missing" while a field of the pack's set is
 * blank in the borrower's values; else "check" while the form prints something to check
 * (`checksFor`); else "ready".
 */
export function bankReadiness(card: Partial<ReadinessCard>, bank: { id: string }): BankReadiness {
  const pack = getPack(bank.id);
  if (!pack) return { state: "off", missing: [], toCheck: [] };
  const missing = pack.field_set.filter((id) => textOf(card.values, id).trim() === "").map(labelOf);
  const toCheck = checksFor(card, pack);
  if (missing.length > 0) return { state: "missing", missing, toCheck };
  return { state: toCheck.length > 0 ? "check" : "ready", missing, toCheck };
}

/** The readiness of a card for one bank of the catalogue. */
export interface BankReadinessOf {
  bank: BankInfo;
  result: BankReadiness;
}

/**
 * The readiness of a card for every bank of the catalogue, in catalogue order. It reads every
 * value a bank's form prints: worked out once for each change of the card, not at each drawing.
 */
export function readinessOfBanks(card: Partial<ReadinessCard>): BankReadinessOf[] {
  return bankCatalogue.map((bank) => ({ bank, result: bankReadiness(card, bank) }));
}

/** The number of banks with a pack that the list finds ready. */
export function readyBankCount(readiness: readonly BankReadinessOf[]): number {
  return readiness.filter(({ bank, result }) => hasPack(bank.id) && result.state === "ready")
    .length;
}

/** The number of catalogue banks with a pack for which the card is ready. */
export function banksReadyCount(card: Partial<ReadinessCard>): number {
  return readyBankCount(readinessOfBanks(card));
}

/** True when the list is not empty and no entry is "missing". */
export function allSelectedOk(results: readonly BankReadiness[]): boolean {
  return results.length > 0 && results.every((r) => r.state !== "missing");
}

/** Russian labels of the readiness states. */
export const readinessLabels: Readonly<Record<ReadinessState, string>> = {
  ready: "готов",
  missing: "нет данных",
  check: "проверить",
  off: "пакет не подключён",
};
