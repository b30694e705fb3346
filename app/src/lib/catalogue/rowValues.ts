// What a row of a bank's form prints of a card value. The card keeps some values whole where a
// bank's form asks for a piece of them (the passport's series and its number in two rows), and
// keeps amounts in roubles and terms in months where a form may ask thousands of roubles or
// years; and it keeps an address in parts where a form asks it in one line. A pack row says so
// with `part`, `unit` or `join`; the pack validator holds them to the fields they fit. The
// readers take the forms brokers type ("45 18 № 123456", "20 лет", "185 000 рублей"); a value
// none of them reads is told apart (undefined), for the row to print it as the card holds it and
// to ask the broker to check it: a row left empty reads to a bank as "not provided".
import { pluralRu } from "@/lib/format/plural";
import { withoutTrailing } from "@/lib/format/textEdges";
import { fieldById, type FieldDef } from "./fieldCatalogue";
import type { PackRow } from "./packFormat";
import { groupThousands, passportSeriesAndNumber } from "./fieldFormat";

/** The piece of a value a row prints, or undefined when the value has no such piece. */
type Piece = (text: string) => string | undefined;

/** The parts a row may ask of a field's value, by field id, then by part name. */
export const fieldParts: Readonly<Record<string, Readonly<Record<string, Piece>>>> = {
  passport_series: {
    series: (text) => passportParts(text)?.series,
    number: (text) => passportParts(text)?.number,
  },
};

/**
 * A passport's series and number from the forms brokers type: ten digits in any grouping, with
 * or without "№" before the number and the words "серия" and "номер" ("45 18 № 123456",
 * "4518 №123456", "серия 4518 номер 123456"); undefined for any other text.
 */
export function passportParts(text: string): { series: string; number: string } | undefined {
  return passportSeriesAndNumber(text.replace(/серия|номер|№/gi, " "));
}

/** A unit a bank's form asks a value in: which fields it fits and how their value reads in it. */
interface RowUnit {
  fits(field: FieldDef): boolean;
  print: Piece;
  /**
   * The unit's word, printed after a bare number where the words printed over the box (the row's
   * label and its section's title) do not name the unit: a bank reading "240" under "Срок
   * кредита" cannot tell months from years. `namedBy` finds the unit named in those words.
   * Absent for a unit whose printed value carries its own words ("20 лет 6 мес.").
   */
  word?: { text: string; namedBy: RegExp };
}

const maxRubleDigits = 12;

/** A currency after an amount: "₽", "руб.", "рублей", "р.". */
const currency = String.raw`(?:₽|руб(?:\.|лей|ля|ль)?|р\.?)`;
/** A month's sum: "/мес", "в месяц", "ежемесячно". */
const perMonth = String.raw`(?:(?:\/|в)\s*мес(?:\.|яц)?|ежемесячно)`;
// Every word is optional, and so is the white space between them: each run of white space belongs
// to the word before it, so that a run can be read in one way only. Runs that any two optional
// words could share ("185", 3,000 blanks, "x") would be tried in every split between them, at a
// cost of the cube of the run's length.
const amountPattern = new RegExp(
  String.raw`^(\d{1,3}(?:\s\d{3})+|\d+)(?:[.,](\d{1,3}))?\s*(?:(тыс(?:\.|яч[аи]?)?)\s*)?(?:${currency}\s*)?${perMonth}?$`,
  "i",
);

/**
 * The whole roubles of an amount as brokers write it ("185 000", "185 000 ₽/мес",
 * "185 000 рублей", "185 000,50 руб.", "185 тыс. ₽", "98 700 ₽/мес — расчёт из 2-НДФЛ"), kopecks
 * rounded; undefined for any other text. A text that speaks of a year gives nothing: the card's
 * amounts are prices and monthly sums, and a yearly sum read as either is wrong twelve times over.
 */
export function roublesOf(text: string): number | undefined {
  if (/год/i.test(text)) return undefined;
  // A remark after a dash is the broker's note on the amount before it.
  const amount = text.split(/\s[—–-]\s/)[0].trim();
  const match = amountPattern.exec(amount);
  if (!match) return undefined;
  const whole = match[1].replace(/\s/g, "");
  const fraction = match[2] ?? "";
  const thousands = match[3] !== undefined;
  if (whole.length > maxRubleDigits) return undefined;
  if (thousands) {
    return Number(whole) * 1000 + Math.round(Number(`0.${fraction || "0"}`) * 1000);
  }
  // Kopecks: at most two digits, rounded to the rouble.
  if (fraction.length > 2) return undefined;
  return Math.round(Number(whole) + Number(`0.${fraction || "0"}`));
}

/** Whole roubles in thousands, exact to the rouble: 185000 → "185", 185500 → "185,5". */
export function roublesInThousands(roubles: number): string {
  const thousands = groupThousands(String(Math.trunc(roubles / 1000)));
  const rest = withoutTrailing(String(roubles % 1000).padStart(3, "0"), "0");
  return rest === "" ? thousands : `${thousands},${rest}`;
}

const termPattern =
  /^(?:(\d{1,3})\s*(?:лет|года|год|г\.?|л\.?)\s*)?(?:(\d{1,4})\s*(?:мес(?:\.|яц(?:а|ев)?)?)?)?$/i;

/**
 * The months of a term as brokers write it: months alone or with their word ("246",
 * "246 мес.", "246 месяцев"), years ("20 лет", "1 год", "2 года"), or both ("20 лет 6 мес.");
 * undefined for any other text and for a term of no months.
 */
export function termMonths(text: string): number | undefined {
  const match = termPattern.exec(text.trim());
  if (!match || (match[1] === undefined && match[2] === undefined)) return undefined;
  const months = Number(match[1] ?? 0) * 12 + Number(match[2] ?? 0);
  return months > 0 ? months : undefined;
}

/**
 * A term in years and the months left over, each with its word: 240 → "20 лет", 246 → "20 лет 6
 * мес.", 6 → "6 мес.", "20 лет 6 мес." → "20 лет 6 мес."; undefined for a text that reads as no
 * term. A box in years takes the months over whole years written out: dropping them would
 * shorten the term the bank reads.
 */
export function termInYearsAndMonths(text: string): string | undefined {
  const months = termMonths(text);
  if (months === undefined) return undefined;
  const years = Math.trunc(months / 12);
  const rest = months % 12;
  const parts: string[] = [];
  if (years > 0) parts.push(`${years} ${pluralRu(years, ["год", "года", "лет"])}`);
  if (rest > 0) parts.push(`${rest} мес.`);
  return parts.join(" ");
}

/** A term in months, the number alone: "20 лет" → "240", "20 лет 6 мес." → "246", "246" → "246". */
export function termInMonths(text: string): string | undefined {
  const months = termMonths(text);
  return months === undefined ? undefined : String(months);
}

/** The units a row may name, by their pack name. */
export const rowUnits: Readonly<Record<string, RowUnit>> = {
  // Amounts in thousands of roubles.
  thousand_rub: {
    fits: (field) => field.kind === "money",
    print: (text) => {
      const roubles = roublesOf(text);
      return roubles === undefined ? undefined : roublesInThousands(roubles);
    },
    word: { text: "тыс. руб.", namedBy: /(?<![а-яё])тыс/i },
  },
  // The credit term, kept in months, for a form that asks it in years.
  years: {
    fits: (field) => field.id === "credit_term",
    print: termInYearsAndMonths,
  },
  // The credit term for a form that asks it in months, as the card keeps it; brokers also type
  // it in years ("20 лет"), which a box in months must not show.
  months: {
    fits: (field) => field.id === "credit_term",
    print: termInMonths,
    // "мес.", "месяцев", but not "среднемесячный".
    word: { text: "мес.", namedBy: /(?<![а-яё])мес(?:яц|[^а-яё]|$)/i },
  },
};

/**
 * The unit a catalogue field's own label names for its value ("Срок кредита, мес."): where a form
 * prints the field under that label, its value prints in that unit.
 */
export const fieldUnits: Readonly<Record<string, string>> = {
  credit_term: "months",
};

/** The row of a form that prints a catalogue field under its own label, in the unit it names. */
export function catalogueFieldRow(field: Pick<FieldDef, "id" | "label">): PackRow {
  const row: PackRow = { label: field.label, field: field.id };
  if (Object.hasOwn(fieldUnits, field.id)) row.unit = fieldUnits[field.id];
  return row;
}

/** True when `part` is a part a row may ask of the field's value. */
export function fieldHasPart(fieldId: unknown, part: unknown): boolean {
  return (
    typeof fieldId === "string" &&
    typeof part === "string" &&
    Object.hasOwn(fieldParts, fieldId) &&
    Object.hasOwn(fieldParts[fieldId], part)
  );
}

/** True when `unit` is a known unit of rows. */
export function isRowUnit(unit: unknown): boolean {
  return typeof unit === "string" && Object.hasOwn(rowUnits, unit);
}

/** True when the field's value can be printed in the known unit `unit`. */
export function unitFits(fieldId: unknown, unit: string): boolean {
  const field = typeof fieldId === "string" ? fieldById(fieldId) : undefined;
  return field !== undefined && rowUnits[unit].fits(field);
}

/** What a row asks of a value: a part of it, a unit, both or neither; and its printed label. */
export interface RowAsk {
  part?: string | null;
  unit?: string | null;
  label?: string;
}

/** The value in `unit`, with the unit's word after it unless `caption` names the unit. */
function inUnit(unit: RowUnit, value: string, caption: string): string | undefined {
  const printed = unit.print(value);
  if (printed === undefined || unit.word === undefined || unit.word.namedBy.test(caption))
    return printed;
  return `${printed} ${unit.word.text}`;
}

/**
 * What a row prints of `text`, the card's value of the field `fieldId`: the part the row asks,
 * in the unit it names, with the unit's word where neither the row's label nor `heading` (its
 * section's title) names it; the text as it stands when it asks neither; the empty text for the
 * empty text. Undefined when the value has no such part or does not read as an amount of that
 * unit.
 */
export function printedValue(
  row: RowAsk,
  fieldId: string,
  text: string,
  heading = "",
): string | undefined {
  if (text === "") return "";
  let value: string | undefined = text;
  if (row.part !== undefined && row.part !== null) {
    value = fieldHasPart(fieldId, row.part) ? fieldParts[fieldId][row.part](value) : undefined;
  }
  if (value !== undefined && row.unit !== undefined && row.unit !== null) {
    value = isRowUnit(row.unit)
      ? inUnit(rowUnits[row.unit], value, `${heading}\n${row.label ?? ""}`)
      : undefined;
  }
  return value;
}

/**
 * The parts of a value the card keeps apart (an address: index, region, city, street, house),
 * joined in the order given into the one line a form asks: ", " between them, blank parts left
 * out.
 */
export function joinedParts(parts: readonly string[]): string {
  return parts
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .join(", ");
}
