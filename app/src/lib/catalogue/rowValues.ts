// What a row of a bank's form prints of a card value. The card keeps some values whole where a
// bank's form asks for a piece of them (the passport's series and its number in two rows), and
// keeps amounts in roubles and terms in months where a form may ask thousands of roubles or
// years. A pack row says so with `part` or `unit`; the pack validator holds both to the fields
// they fit. A value that cannot be read the way its row asks prints nothing: a row left empty is
// filled in by hand, a row printed in the wrong unit is read by the bank as it stands.
import { pluralRu } from "@/lib/format/plural";
import { fieldById, type FieldDef } from "./fieldCatalogue";
import { groupThousands, passportSeriesAndNumber } from "./fieldFormat";

/** The piece of a value a row prints, or undefined when the value has no such piece. */
type Piece = (text: string) => string | undefined;

/** The parts a row may ask of a field's value, by field id, then by part name. */
export const fieldParts: Readonly<Record<string, Readonly<Record<string, Piece>>>> = {
  passport_series: {
    series: (text) => passportSeriesAndNumber(text)?.series,
    number: (text) => passportSeriesAndNumber(text)?.number,
  },
};

/** A unit a bank's form asks a value in: which fields it fits and how their value reads in it. */
interface RowUnit {
  fits(field: FieldDef): boolean;
  print: Piece;
}

const maxRubleDigits = 12;

/**
 * The whole roubles of an amount as the card writes it ("185 000", "185 000 ₽/мес",
 * "185 000,50 руб.", "185 тыс. ₽", "98 700 ₽/мес — расчёт из 2-НДФЛ"), kopecks rounded;
 * undefined for any other text. A text that speaks of a year gives nothing: the card's amounts
 * are prices and monthly sums, and a yearly sum read as either is wrong twelve times over.
 */
export function roublesOf(text: string): number | undefined {
  if (/год/i.test(text)) return undefined;
  // A remark after a dash is the broker's note on the amount before it.
  const amount = text.split(/\s[—–-]\s/)[0].trim();
  const match =
    /^(\d{1,3}(?:\s\d{3})+|\d+)(?:[.,](\d{1,3}))?\s*(тыс\.?)?\s*(?:₽|руб\.?|р\.)?\s*(?:\/\s*мес\.?|в\s+мес\.?|в\s+месяц)?$/i.exec(
      amount,
    );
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
  const rest = String(roubles % 1000)
    .padStart(3, "0")
    .replace(/0+$/, "");
  return rest === "" ? thousands : `${thousands},${rest}`;
}

/** A term in months as years and months: 240 → "20 лет", 246 → "20 лет 6 мес.". */
export function monthsAsYears(text: string): string | undefined {
  const match = /^(\d{1,4})\s*(?:мес\.?|месяц\S*)?$/i.exec(text.trim());
  if (!match) return undefined;
  const months = Number(match[1]);
  if (months === 0) return undefined;
  const years = Math.trunc(months / 12);
  const rest = months % 12;
  const parts: string[] = [];
  if (years > 0) parts.push(`${years} ${pluralRu(years, ["год", "года", "лет"])}`);
  if (rest > 0) parts.push(`${rest} мес.`);
  return parts.join(" ");
}

/** The units a row may name, by their pack name. */
export const rowUnits: Readonly<Record<string, RowUnit>> = {
  // Amounts in thousands of roubles: the number alone, as the form names the unit.
  thousand_rub: {
    fits: (field) => field.kind === "money",
    print: (text) => {
      const roubles = roublesOf(text);
      return roubles === undefined ? undefined : roublesInThousands(roubles);
    },
  },
  // The credit term, kept in months, for a form that asks it in years.
  years: {
    fits: (field) => field.id === "credit_term",
    print: monthsAsYears,
  },
};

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

/** What a row asks of a value: a part of it, a unit, both or neither. */
export interface RowAsk {
  part?: string | null;
  unit?: string | null;
}

/**
 * What a row prints of `text`, the card's value of the field `fieldId`: the part the row asks,
 * in the unit it names; the text as it stands when it asks neither; the empty text when the
 * value has no such part or does not read as an amount of that unit (and for the empty text).
 */
export function printedValue(row: RowAsk, fieldId: string, text: string): string {
  if (text === "") return "";
  let value: string | undefined = text;
  if (row.part !== undefined && row.part !== null) {
    value = fieldHasPart(fieldId, row.part) ? fieldParts[fieldId][row.part](value) : undefined;
  }
  if (value !== undefined && row.unit !== undefined && row.unit !== null) {
    value = isRowUnit(row.unit) ? rowUnits[row.unit].print(value) : undefined;
  }
  return value ?? "";
}
