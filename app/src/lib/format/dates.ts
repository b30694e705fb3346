// Calendar dates as the program keeps and shows them: a local date is kept as the text
// YYYY-MM-DD (so that dates compare as texts) and shown in the Russian form DD.MM.YYYY. Pure
// functions; "today" is the local calendar date of the machine's clock.
//
// Every date and time the page shows is written here, digit by digit, and never by the web view's
// locale (toLocaleString, Intl without a fixed locale): a machine started with another language
// would otherwise show "12/14/2026" beside "14.12.2026".

/** A number of a date or time as two digits, with a leading zero below 10. */
export const pad2 = (n: number): string => String(n).padStart(2, "0");

function dateKey(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, "0")}-${pad2(month)}-${pad2(day)}`;
}

/** The local calendar date of a moment (default now) as YYYY-MM-DD. */
export function todayKey(moment: Date | number = Date.now()): string {
  const d = moment instanceof Date ? moment : new Date(moment);
  return dateKey(d.getFullYear(), d.getMonth() + 1, d.getDate());
}

const DATE_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The date n months after `from` (YYYY-MM-DD, default today) with the same day of month, cut to
 * the last day of the target month when that month is shorter. A `from` that is not a date key
 * counts as today.
 */
export function addMonths(n: number, from: string = todayKey()): string {
  const m = DATE_KEY.exec(from) ?? DATE_KEY.exec(todayKey());
  const [year, month, day] = [Number(m![1]), Number(m![2]), Number(m![3])];
  const index = year * 12 + (month - 1) + Math.trunc(n);
  const ty = Math.floor(index / 12);
  const tm = index - ty * 12 + 1;
  return dateKey(ty, tm, Math.min(day, daysInMonth(ty, tm)));
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeap(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

function isLeap(y: number): boolean {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

/** A YYYY-MM-DD text as DD.MM.YYYY; any other text unchanged. */
export function formatDateRu(text: string): string {
  const m = DATE_KEY.exec(text);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : text;
}

/**
 * The local day, month, hours and minutes of a moment (Unix milliseconds or a Date) as the Russian
 * form writes them: "05.03, 14:07". An empty text for a moment no date can hold.
 */
export function formatDayTimeRu(moment: Date | number): string {
  const d = moment instanceof Date ? moment : new Date(moment);
  if (Number.isNaN(d.getTime())) return "";
  return `${pad2(d.getDate())}.${pad2(d.getMonth() + 1)}, ${clockTime(d)}`;
}

/** The local time of a moment as HH:MM, or HH:MM:SS with `seconds`. */
export function clockTime(moment: Date, seconds = false): string {
  const time = `${pad2(moment.getHours())}:${pad2(moment.getMinutes())}`;
  return seconds ? `${time}:${pad2(moment.getSeconds())}` : time;
}
