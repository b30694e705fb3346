// Reminders of a client card: kinds and presets, which reminders are due and the calendar file of
// one reminder. Pure functions, but for the download of that file. The dates they carry are
// local calendar dates as the dates module keeps them.
import { pad2, todayKey } from "@/lib/format/dates";

/** Kind of a reminder. */
export type ReminderKind = "refinance" | "insurance" | "custom";

/** One reminder of a card. */
export interface Reminder {
  /** "r" + milliseconds in base 36 + a random number. */
  id: string;
  /** Local due date, YYYY-MM-DD. */
  date: string;
  /** Kind of the reminder. */
  kind: ReminderKind;
  /** What to do. */
  note: string;
  /** True once completed. */
  done?: boolean;
  /** Moment of completion, Unix milliseconds. */
  doneTs?: number;
}

/** Labels of the reminder kinds. */
export const reminderKinds: Readonly<Record<ReminderKind, string>> = {
  refinance: "Рефинансирование",
  insurance: "Страхование",
  custom: "Своё",
};

/** A quick reminder offered on the card: due `months` after today. */
export interface ReminderPreset {
  kind: ReminderKind;
  months: number;
  label: string;
  note: string;
}

/** The presets in display order. */
export const reminderPresets: readonly ReminderPreset[] = [
  { kind: "refinance", months: 7, label: "Рефинанс +7 мес", note: "Рефинансирование ипотеки" },
  { kind: "insurance", months: 11, label: "Страхование +11 мес", note: "Продление страхования" },
];

/** True when the reminder is not done and its date is not later than today (text comparison). */
export function isReminderDue(
  reminder: Pick<Reminder, "date" | "done">,
  today: string = todayKey(),
): boolean {
  return reminder.done !== true && typeof reminder.date === "string" && reminder.date <= today;
}

/** One due reminder with the card it belongs to. */
export interface DueReminder<C> {
  client: C;
  reminder: Reminder;
}

/**
 * Every due reminder of the cards, walking the cards and their reminders in order, sorted by
 * date ascending; equal dates keep the walking order.
 */
export function dueReminders<C extends { reminders?: readonly Reminder[] }>(
  cards: readonly C[],
  today: string = todayKey(),
): DueReminder<C>[] {
  const due: DueReminder<C>[] = [];
  for (const client of cards) {
    for (const reminder of client.reminders ?? []) {
      if (isReminderDue(reminder, today)) due.push({ client, reminder });
    }
  }
  // Array.prototype.sort is stable, which keeps the walking order for equal dates.
  return due.sort((a, b) =>
    a.reminder.date < b.reminder.date ? -1 : a.reminder.date > b.reminder.date ? 1 : 0,
  );
}

/** iCalendar text escaping: backslash, semicolon, comma and line breaks. */
export function icsEscape(text: string): string {
  return text
    .replace(/\\/g, "\\\\")
    .replace(/;/g, "\\;")
    .replace(/,/g, "\\,")
    .replace(/\r?\n/g, "\\n");
}

function utcStamp(d: Date): string {
  return (
    `${String(d.getUTCFullYear()).padStart(4, "0")}${pad2(d.getUTCMonth() + 1)}${pad2(d.getUTCDate())}` +
    `T${pad2(d.getUTCHours())}${pad2(d.getUTCMinutes())}${pad2(d.getUTCSeconds())}Z`
  );
}

/** The calendar file of one reminder: an all-day event on its due date, lines ended by CR LF. */
export function buildIcs(
  reminder: Pick<Reminder, "id" | "date" | "kind" | "note">,
  clientName: string,
  now: Date = new Date(),
): string {
  const label = reminderKinds[reminder.kind] ?? reminder.kind;
  const lines = [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Vellumark//Reminders//RU",
    "CALSCALE:GREGORIAN",
    "BEGIN:VEVENT",
    `UID:vellumark-${reminder.id}@vellumark`,
    `DTSTAMP:${utcStamp(now)}`,
    `DTSTART;VALUE=DATE:${reminder.date.replace(/-/g, "")}`,
    `SUMMARY:${icsEscape(`${label}: ${reminder.note}`)}`,
    `DESCRIPTION:${icsEscape(`Клиент: ${clientName}`)}`,
    "END:VEVENT",
    "END:VCALENDAR",
  ];
  return lines.map((l) => `${l}\r\n`).join("");
}

/**
 * How long the object address of an offered file lives after its link was clicked. The click only
 * asks the web view for the download; the web view reads the file's data through the address a
 * moment later, in its own process, and from then on keeps its own copy, however long the save
 * dialog stays open. Released at once, the address could be gone before that read and the
 * download fail; never released, every offered file's text would stay in the page's memory. Four
 * seconds leave that read ample time on a busy machine, and a few hundred bytes cost nothing.
 */
export const calendarLinkLifetimeMs = 4000;

/** Offers a text as a calendar file to save under the given name. */
export function downloadTextFile(fileName: string, text: string): void {
  const blob = new Blob([text], { type: "text/calendar;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), calendarLinkLifetimeMs);
}
