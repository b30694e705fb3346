// The reminders of a client: dated follow-ups (a refinancing, an insurance renewal, anything
// else) with a calendar file for each, and the form that adds one.
import { useState } from "react";
import { CalendarPlus, Check, Trash2 } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/components/ui/select";
import type { ClientCard } from "@/lib/clients/clientCard";
import { addReminder, completeReminder, deleteReminder } from "@/lib/clients/clientStore";
import { addMonths, formatDateRu, todayKey } from "@/lib/format/dates";
import {
  buildIcs,
  downloadTextFile,
  reminderKinds,
  reminderPresets,
  type Reminder,
  type ReminderKind,
} from "@/lib/clients/reminders";
import { trackEvent } from "@/lib/support/usageEvents";
import { cn } from "@/lib/format/classNames";

/** Open reminders before done ones, each group by date ascending. */
export function sortReminders(reminders: readonly Reminder[]): Reminder[] {
  const rank = (r: Reminder) => (r.done === true ? 1 : 0);
  return [...reminders].sort(
    (a, b) => rank(a) - rank(b) || (a.date < b.date ? -1 : a.date > b.date ? 1 : 0),
  );
}

function ReminderRow({
  card,
  reminder,
  today,
}: {
  card: ClientCard;
  reminder: Reminder;
  today: string;
}) {
  const done = reminder.done === true;
  const overdue = !done && reminder.date < today;
  const dueToday = !done && reminder.date === today;
  return (
    <li
      data-reminder={reminder.id}
      className={cn(
        "flex items-center gap-1 rounded-md border border-border bg-card py-1.5 pl-2.5 pr-1 text-[13px]",
        done && "opacity-60",
        overdue && "border-[#fa5252]/50 bg-[#fff5f5]",
        dueToday && "border-[#fab005]/60 bg-[#fff9db]",
      )}
    >
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span className="flex min-w-0 items-baseline gap-2">
          <span
            className={cn(
              "shrink-0 font-medium tabular-nums",
              overdue && "text-[#c2255c]",
              dueToday && "text-[#995000]",
            )}
          >
            {formatDateRu(reminder.date)}
          </span>
          <span className="min-w-0 truncate">{reminder.note}</span>
        </span>
        <span className="flex flex-wrap gap-1">
          <span className="badge-gray">{reminderKinds[reminder.kind] ?? reminder.kind}</span>
          {done && <span className="badge-green">выполнено</span>}
          {overdue && <span className="badge-red">просрочено</span>}
          {dueToday && <span className="badge-yellow">сегодня</span>}
        </span>
      </span>
      {!done && (
        <>
          <Button
            variant="ghost"
            size="icon-sm"
            title="Отметить выполненным — запись уйдёт в историю"
            aria-label="Отметить выполненным"
            onClick={() => {
              completeReminder(card.id, reminder.id);
              toast.success("Отмечено выполненным", {
                description: `${reminder.note} — запись в истории карточки`,
              });
            }}
          >
            <Check />
          </Button>
          <Button
            variant="ghost"
            size="icon-sm"
            title="Добавить в календарь (.ics) — откроется в любом календаре"
            aria-label="Добавить в календарь"
            onClick={() => {
              downloadTextFile(`Напоминание_${reminder.date}.ics`, buildIcs(reminder, card.name));
              trackEvent("reminder-ics");
            }}
          >
            <CalendarPlus />
          </Button>
        </>
      )}
      <Button
        variant="ghost"
        size="icon-sm"
        title="Удалить напоминание"
        aria-label="Удалить напоминание"
        onClick={() => deleteReminder(card.id, reminder.id)}
      >
        <Trash2 />
      </Button>
    </li>
  );
}

const kinds: readonly ReminderKind[] = ["refinance", "insurance", "custom"];

export function CardReminders({ card }: { card: ClientCard }) {
  const [date, setDate] = useState(() => todayKey());
  const [kind, setKind] = useState<ReminderKind>("refinance");
  const [text, setText] = useState("");
  const today = todayKey();
  const reminders = sortReminders(card.reminders ?? []);

  const add = () => {
    const due = date || todayKey();
    const trimmed = text.trim();
    if (kind === "custom" && trimmed === "") {
      toast.error("Укажите повод напоминания");
      return;
    }
    const note = trimmed !== "" ? trimmed : reminderKinds[kind];
    addReminder(card.id, { date: due, kind, note });
    setText("");
    toast.success(`Напоминание добавлено: ${formatDateRu(due)}`, { description: note });
  };

  return (
    <div className="flex flex-col gap-2">
      {reminders.length === 0 ? (
        <p className="text-xs text-muted-foreground">
          пока нет — добавьте дату и повод (рефинанс, страхование или своё)
        </p>
      ) : (
        <ul data-testid="card-reminders" className="flex flex-col gap-1.5">
          {reminders.map((reminder) => (
            <ReminderRow key={reminder.id} card={card} reminder={reminder} today={today} />
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <Input
          type="date"
          aria-label="Дата напоминания"
          value={date}
          onChange={(event) => setDate(event.target.value)}
          className="h-8 w-40 bg-card text-[13px] md:text-[13px]"
        />
        <Select value={kind} onValueChange={(next) => setKind(next as ReminderKind)}>
          <SelectTrigger
            aria-label="Повод напоминания"
            size="sm"
            className="w-44 bg-card text-[13px]"
          >
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {kinds.map((k) => (
              <SelectItem key={k} value={k}>
                {reminderKinds[k]}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <Input
          value={text}
          placeholder={
            kind === "custom" ? "повод (например: звонок по ставке)" : "текст — необязательно"
          }
          onChange={(event) => setText(event.target.value)}
          className="h-8 min-w-40 flex-1 bg-card text-[13px] md:text-[13px]"
        />
        <Button size="sm" onClick={add}>
          Напомнить
        </Button>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {reminderPresets.map((preset) => {
          const presetDate = addMonths(preset.months);
          return (
            <Button
              key={preset.label}
              variant="secondary"
              size="sm"
              className="h-7 px-2 text-xs"
              title={`Дата: ${formatDateRu(presetDate)}`}
              onClick={() => {
                setDate(presetDate);
                setKind(preset.kind);
                setText(preset.note);
              }}
            >
              {preset.label}
            </Button>
          );
        })}
        <span className="text-[11px] text-muted-foreground">пресеты дат (+7 / +11 мес)</span>
      </div>
    </div>
  );
}
