// The card's history, newest first.
import type { HistoryEntry } from "@/lib/clients/clientCard";

/** A moment as the Russian locale writes day, month, hours and minutes: "10.06, 12:05". */
export function historyTime(ts: number): string {
  return new Date(ts).toLocaleString("ru-RU", {
    day: "2-digit",
    month: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
  });
}

export function CardHistory({ history }: { history: readonly HistoryEntry[] }) {
  if (history.length === 0)
    return <p className="text-xs text-muted-foreground">записей пока нет</p>;
  const entries = history.map((entry, index) => ({ entry, index })).reverse();
  return (
    <ul data-testid="card-history" className="flex flex-col gap-1">
      {entries.map(({ entry, index }) => (
        <li key={index} className="flex gap-3 text-xs">
          <span className="w-[5.5rem] shrink-0 tabular-nums text-muted-foreground">
            {historyTime(entry.ts)}
          </span>
          <span className="min-w-0 break-words">{entry.text}</span>
        </li>
      ))}
    </ul>
  );
}
