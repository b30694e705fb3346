// The six stages of a mortgage deal in pipeline order, as the board's columns and every stage
// label show them.
import type { ClientStage } from "@/lib/bridge/commandApi";

export type { ClientStage };

/** One stage of the deal pipeline. */
export interface DealStage {
  /** Stored stage text. */
  id: ClientStage;
  /** Russian label. */
  label: string;
}

/** The six stages; a stage's index decides forward and backward moves. */
export const dealStages: readonly DealStage[] = [
  { id: "new", label: "Новый" },
  { id: "documents", label: "Документы" },
  { id: "pack_ready", label: "Пакет готов" },
  { id: "submitted", label: "Подано в банки" },
  { id: "approved", label: "Одобрено" },
  { id: "deal", label: "Сделка" },
];

/** The Russian label of a stage; a text that is no stage stands for itself. */
export function stageLabel(stage: string): string {
  return dealStages.find((s) => s.id === stage)?.label ?? stage;
}

/** True when the text is one of the six stage ids. */
export function isClientStage(value: unknown): value is ClientStage {
  return typeof value === "string" && dealStages.some((s) => s.id === value);
}
