// What the broker reads of a bank's pack that came from the shelf and that the page refused: the
// bank library and the settings page say it in the same words, with the form that prints instead.
import type { RefusedPack } from "./bankPacks";

/** The two sentences about a refused pack: what was refused and why, and what prints instead. */
export function refusedPackWords(refused: RefusedPack): { refused: string; instead: string } {
  const pack = refused.version === "" ? "пакет без версии" : `пакет ${refused.version}`;
  const { instead } = refused;
  return {
    refused: `Новая анкета с полки (${pack}) не принята: ${refused.reasons}.`,
    instead:
      instead === undefined
        ? "Анкета банка остаётся не подключённой."
        : `Печатается прежняя анкета — пакет ${instead.version}, ${instead.carried ? "встроенный в программу" : "загруженный ранее"}.`,
  };
}
