// When a card last changed, as the board and the client table show it. Worked out from the
// card's stored moment each time it is drawn, so it ages with the card, restarts included.
import { pluralRu } from "./plural";
import { formatDateRu, todayKey } from "./dates";

const minuteMs = 60_000;

/**
 * "только что" within a minute (and for a moment ahead of this clock), then minutes, then hours
 * ago; from a day on, the local date as DD.MM.YYYY. An empty text for a moment that is no number.
 */
export function updatedLabel(updatedTs: number, now: number = Date.now()): string {
  if (typeof updatedTs !== "number" || !Number.isFinite(updatedTs)) return "";
  const minutes = Math.floor((now - updatedTs) / minuteMs);
  if (minutes < 1) return "только что";
  if (minutes < 60) return `${minutes} ${pluralRu(minutes, ["минуту", "минуты", "минут"])} назад`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} ${pluralRu(hours, ["час", "часа", "часов"])} назад`;
  return formatDateRu(todayKey(updatedTs));
}
