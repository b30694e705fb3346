// How ready a card is: the counters over the core fields shown on the board and in the client
// table, and the state of the card for each bank's form as its pack asks for it.
import { packFieldSet } from "@/lib/catalogue/bankPacks";
import type { ClientCard } from "./clientCard";
import { bankCatalogue, coreFieldDefaults } from "@/lib/catalogue/domain";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";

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

/** Counters over the core fields; a value of spaces counts as filled. */
export function cardCounters(card: Pick<ClientCard, "values">): CardCounters {
  const values = card.values ?? {};
  let filled = 0;
  let yellow = 0;
  let blue = 0;
  for (const field of coreFieldDefaults) {
    const value = typeof values[field.id] === "string" ? values[field.id] : "";
    if (value !== "") filled += 1;
    else yellow += 1;
    if (field.defaultValue !== undefined && value === field.defaultValue) blue += 1;
  }
  return { filled, total: coreFieldDefaults.length, yellow, blue };
}

/** Readiness of a values object for a bank, by the bank's pack. */
export function bankReadiness(
  values: Record<string, string> | undefined,
  bank: { id: string },
): BankReadiness {
  const fieldSet = packFieldSet(bank.id);
  if (!fieldSet) return { state: "off", missing: [] };
  const v = values ?? {};
  const text = (id: string): string => (typeof v[id] === "string" ? v[id] : "");
  const missing = fieldSet
    .filter((id) => text(id).trim() === "")
    .map((id) => fieldById(id)?.label ?? id);
  if (missing.length > 0) return { state: "missing", missing };
  const check = fieldSet.some((id) => {
    const sample = fieldById(id)?.defaultValue;
    return sample !== undefined && text(id) === sample;
  });
  return { state: check ? "check" : "ready", missing: [] };
}

/** The number of catalogue banks with a pack for which the card is ready. */
export function banksReadyCount(card: Pick<ClientCard, "values">): number {
  return bankCatalogue.filter(
    (bank) => packFieldSet(bank.id) && bankReadiness(card.values, bank).state === "ready",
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
