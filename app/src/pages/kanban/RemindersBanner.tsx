// The reminders that are due today or earlier, over all cards, above the board's columns. Closed,
// it stays hidden until the local date changes.
import { useState } from "react";
import { Link } from "react-router";
import { X } from "lucide-react";

import type { ClientCard } from "@/lib/clients/clientCard";
import { formatDateRu, todayKey } from "@/lib/format/dates";
import { dueReminders, reminderKinds } from "@/lib/clients/reminders";

const bannerKeyPrefix = "vellumark-reminders-banner-";

function bannerKey(): string {
  return bannerKeyPrefix + todayKey();
}

function bannerClosedToday(): boolean {
  try {
    return Boolean(localStorage.getItem(bannerKey()));
  } catch {
    return false;
  }
}

export function RemindersBanner({ cards }: { cards: readonly ClientCard[] }) {
  // The day the banner was closed on this visit of the board: it stands in for the stored mark
  // when the browser storage refuses to keep it.
  const [closedOn, setClosedOn] = useState<string | null>(null);
  const today = todayKey();
  const due = dueReminders(cards, today);
  if (due.length === 0 || closedOn === today || bannerClosedToday()) return null;
  return (
    <section
      data-testid="reminders-banner"
      className="sheet-in mx-6 mt-4 flex items-start gap-3 rounded-lg border border-[hsl(var(--hl-yellow-bd)/.5)] bg-[hsl(var(--hl-yellow-bg)/.45)] px-4 py-3 text-sm"
    >
      <div className="min-w-0 flex-1">
        <div className="font-semibold">Напоминания сегодня: {due.length}</div>
        <ul className="mt-1.5 space-y-1">
          {due.map(({ client, reminder }) => (
            <li key={`${client.id}/${reminder.id}`} className="flex flex-wrap items-center gap-1.5">
              <span className="text-muted-foreground">
                {reminder.date === today ? "сегодня" : `просрочено ${formatDateRu(reminder.date)}`}
              </span>
              <Link to={`/client/${client.id}`} className="font-medium text-primary underline">
                {client.name}
              </Link>
              <span>— {reminder.note}</span>
              <span className="badge-gray">{reminderKinds[reminder.kind] ?? reminder.kind}</span>
            </li>
          ))}
        </ul>
      </div>
      <button
        type="button"
        title="Скрыть плашку до завтра"
        aria-label="Скрыть плашку до завтра"
        className="rounded p-1 text-muted-foreground hover:bg-black/5 hover:text-foreground"
        onClick={() => {
          try {
            localStorage.setItem(bannerKey(), String(Date.now()));
          } catch {
            // Not remembered: the banner comes back on the next visit of the board.
          }
          setClosedOn(today);
        }}
      >
        <X className="size-4" />
      </button>
    </section>
  );
}
