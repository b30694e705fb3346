// The card's history, newest first.
import type { HistoryEntry } from "@/lib/clients/clientCard";
import { formatDayTimeRu } from "@/lib/format/dates";

export function CardHistory({ history }: { history: readonly HistoryEntry[] }) {
  if (history.length === 0)
    return <p className="text-xs text-muted-foreground">записей пока нет</p>;
  const entries = history.map((entry, index) => ({ entry, index })).reverse();
  return (
    <ul data-testid="card-history" className="flex flex-col gap-1">
      {entries.map(({ entry, index }) => (
        <li key={index} className="flex gap-3 text-xs">
          <span className="w-[5.5rem] shrink-0 tabular-nums text-muted-foreground">
            {formatDayTimeRu(entry.ts)}
          </span>
          <span className="min-w-0 break-words">{entry.text}</span>
        </li>
      ))}
    </ul>
  );
}
