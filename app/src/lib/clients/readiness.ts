// How ready a card is: the counters over the core fields shown on the board and in the client
// table, and the state of the card for each bank's form as its pack asks for it. A value still to
// be checked (its sample as a stand-in, or one taken from a document and not confirmed) counts as
// "проверить" wherever it is: never as ready, and never as missing either, so no stage move waits
// for it.
import { hasPack, packFieldSet, packInstanceMode } from "@/lib/catalogue/bankPacks";
import type { ClientCard, Participant } from "./clientCard";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";
import { fieldById, personFields } from "@/lib/catalogue/fieldCatalogue";
import { isMarked, isToCheck } from "./valueMarks";

/** What readiness reads of a card: the borrower's values and marks, and the participants. */
export type ReadinessCard = Pick<
  ClientCard,
  "values" | "fromDocuments" | "confirmedSamples" | "instances"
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

/** Readiness of a card for one bank: the state and the labels of the missing fields. */
export interface BankReadiness {
  state: ReadinessState;
  missing: string[];
}

const textOf = (values: Readonly<Record<string, string>> | undefined, id: string): string =>
  typeof values?.[id] === "string" ? values[id] : "";

const coreIds: ReadonlySet<string> = new Set(coreFieldDefaults.map((field) => field.id));

/** The number of a participant's fields, among `fieldIds`, whose value waits for a check. */
function participantToCheck(participant: Participant, fieldIds: readonly string[]): number {
  return fieldIds.filter((id) => isToCheck(participant, id, textOf(participant.values, id))).length;
}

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
    blue += participantToCheck(participant, personFieldIds);
  return { filled, total: coreFieldDefaults.length, yellow, blue };
}

/**
 * Readiness of a card for a bank, by the bank's pack: "missing" while a field of the pack's set is
 * blank in the borrower's values; else "check" while one of them waits for a check, or a value of
 * a participant that the form prints does; else "ready".
 */
export function bankReadiness(card: Partial<ReadinessCard>, bank: { id: string }): BankReadiness {
  const fieldSet = packFieldSet(bank.id);
  if (!fieldSet) return { state: "off", missing: [] };
  const missing = fieldSet
    .filter((id) => textOf(card.values, id).trim() === "")
    .map((id) => fieldById(id)?.label ?? id);
  if (missing.length > 0) return { state: "missing", missing };
  const mode = packInstanceMode(bank.id);
  const printed = mode === "full" ? personFieldIds : mode === "name" ? ["full_name"] : [];
  const check =
    fieldSet.some((id) => isToCheck(card, id, textOf(card.values, id))) ||
    (card.instances ?? []).some((participant) => participantToCheck(participant, printed) > 0);
  return { state: check ? "check" : "ready", missing: [] };
}

/** The number of catalogue banks with a pack for which the card is ready. */
export function banksReadyCount(card: Partial<ReadinessCard>): number {
  return bankCatalogue.filter(
    (bank) => hasPack(bank.id) && bankReadiness(card, bank).state === "ready",
  ).length;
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
